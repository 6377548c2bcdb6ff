#define G_SETTINGS_ENABLE_BACKEND
#include "platform/gnome/gnome_hotkeys.h"

#include <gio/gsettingsbackend.h>
#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

constexpr const char* kList = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* kEntry = "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
// GSettings requires a path to begin and end with a slash.
const std::string kUserEntry = "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/custom0/";

// GNOME's keyboard settings in a key file of the test's own, read and written as GNOME would.
class GnomeHotkeysTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip here passes over the test body but not TearDown, which is why TearDown checks for a
    // null backend.
    if (!GnomeCustomKeybindings::available()) GTEST_SKIP() << "GNOME's keybinding schemas are not installed";
    backend_ = g_keyfile_settings_backend_new((temp_ / "keyfile").c_str(), "/", nullptr);
    // The user's own shortcut, which must survive whatever Kelvo does.
    set_list({kUserEntry});
    entry_string(kUserEntry, "command", "gnome-terminal");
  }
  void TearDown() override {
    if (backend_) g_object_unref(backend_);
  }

  // The caller owns the result. A null path means the one fixed in the schema, as for kList;
  // kEntry's schema has none, so each entry's path must be given.
  GSettings* settings(const char* schema_id, const char* path = nullptr) {
    GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(), schema_id, TRUE);
    GSettings* s = g_settings_new_full(schema, backend_, path);
    // The new GSettings holds its own reference to the schema, so the one from the lookup is given
    // back.
    g_settings_schema_unref(schema);
    return s;
  }
  std::vector<std::string> list() {
    g_autoptr(GSettings) s = settings(kList);
    g_auto(GStrv) paths = g_settings_get_strv(s, "custom-keybindings");
    std::vector<std::string> out;
    for (gchar** p = paths; *p; ++p) out.emplace_back(*p);
    return out;
  }
  void set_list(const std::vector<std::string>& paths) {
    std::vector<const char*> raw;
    for (auto& p : paths) raw.push_back(p.c_str());
    // GSettings finds the end of the array by its null pointer. The other pointers reach into
    // `paths`, which outlives the call.
    raw.push_back(nullptr);
    g_autoptr(GSettings) s = settings(kList);
    g_settings_set_strv(s, "custom-keybindings", raw.data());
  }
  // Writes first when set_to is given, then reads the value back. A key that was never set, or was
  // reset, reads as the schema's default.
  std::string entry_string(const std::string& path, const char* key, const char* set_to = nullptr) {
    g_autoptr(GSettings) s = settings(kEntry, path.c_str());
    if (set_to) g_settings_set_string(s, key, set_to);
    g_autofree gchar* value = g_settings_get_string(s, key);
    return value;
  }
  std::unique_ptr<GnomeKeybindingHotkeys> service() {
    return std::make_unique<GnomeKeybindingHotkeys>("/opt/kelvo/bin/kelvo",
                                                    std::make_unique<GnomeCustomKeybindings>(backend_));
  }

  testing::TempFolder temp_;
  GSettingsBackend* backend_ = nullptr;
  const std::string shot_ = GnomeCustomKeybindings::entry_path("kelvo-shot");
  const std::string full_ = GnomeCustomKeybindings::entry_path("kelvo-full");
};

TEST_F(GnomeHotkeysTest, NothingIsWrittenUntilTheUserAsksThenShortcutsFollowTheSettings) {
  auto hotkeys = service();
  ASSERT_TRUE(hotkeys->bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(hotkeys->bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  EXPECT_EQ(hotkeys->desktop_setup().desktop, "gnome");
  EXPECT_FALSE(hotkeys->desktop_setup().written);
  EXPECT_EQ(list(), std::vector<std::string>{kUserEntry});

  ASSERT_TRUE(hotkeys->write_to_desktop());
  EXPECT_TRUE(hotkeys->desktop_setup().written);
  EXPECT_EQ(list(), (std::vector<std::string>{kUserEntry, shot_, full_}));
  EXPECT_EQ(entry_string(shot_, "binding"), "<Alt><Shift>x");
  EXPECT_EQ(entry_string(shot_, "command"), "/opt/kelvo/bin/kelvo shot");
  EXPECT_EQ(entry_string(full_, "binding"), "<Shift>Print");
  EXPECT_EQ(entry_string(full_, "command"), "/opt/kelvo/bin/kelvo full");
  EXPECT_EQ(entry_string(kUserEntry, "command"), "gnome-terminal");

  // The settings applied again with the full-screen shortcut switched off and a new screenshot key.
  hotkeys->unbind_all();
  // No second write_to_desktop follows: once the entries are in GNOME, bind itself writes the new
  // key.
  ASSERT_TRUE(hotkeys->bind(ShortcutAction::Shot, Shortcut{kCtrl, "F9"}));
  EXPECT_EQ(list(), (std::vector<std::string>{kUserEntry, shot_}));
  EXPECT_EQ(entry_string(shot_, "binding"), "<Control>F9");
  // The entry is not just taken off the list; its values are cleared too, so the command reads as
  // empty.
  EXPECT_EQ(entry_string(full_, "command"), "");

  // A later session finds its entry and goes on keeping it up to date.
  hotkeys.reset();
  auto later = service();
  EXPECT_TRUE(later->desktop_setup().written);
  // Removes the entry left by the earlier session although this service has bound nothing itself.
  later->unbind_all();
  EXPECT_EQ(list(), std::vector<std::string>{kUserEntry});
}

// GNOME Shell's own Shift+Print (a screenshot at once) wins over a custom keybinding: written,
// Kelvo's full-screen key takes it from the Shell, whose other keys stay.
TEST_F(GnomeHotkeysTest, AKeyTheShellBindsItselfIsTakenFromTheShell) {
  GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                            "org.gnome.shell.keybindings", TRUE);
  if (!schema) GTEST_SKIP() << "GNOME Shell's keybinding schema is not installed";
  g_settings_schema_unref(schema);
  g_autoptr(GSettings) shell = settings("org.gnome.shell.keybindings");
  const char* screenshot[] = {"<Shift>Print", "<Super>F12", nullptr};
  const char* window[] = {"<Alt>Print", nullptr};
  g_settings_set_strv(shell, "screenshot", screenshot);
  g_settings_set_strv(shell, "screenshot-window", window);
  auto hotkeys = service();
  ASSERT_TRUE(hotkeys->bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  ASSERT_TRUE(hotkeys->write_to_desktop());
  auto strv = [&](const char* key) {
    g_auto(GStrv) values = g_settings_get_strv(shell, key);
    return std::vector<std::string>(values, values + g_strv_length(values));
  };
  EXPECT_EQ(strv("screenshot"), std::vector<std::string>{"<Super>F12"});
  EXPECT_EQ(strv("screenshot-window"), std::vector<std::string>{"<Alt>Print"});

  // Switched off, the Shell has its key again (it is among its defaults); the rest is left alone.
  hotkeys->unbind_all();
  EXPECT_EQ(strv("screenshot"), (std::vector<std::string>{"<Super>F12", "<Shift>Print"}));
  EXPECT_EQ(strv("screenshot-window"), std::vector<std::string>{"<Alt>Print"});
}

// The daemon that runs custom keybindings may ask the Shell for the key before the Shell has let
// it go, and then never asks again: a key taken from the Shell is written again a little later
// (empty, then the key, so the daemon sees a change), but only while the entry still has it.
TEST_F(GnomeHotkeysTest, AKeyTakenFromTheShellIsWrittenAgainLaterWhileTheEntryHasIt) {
  GSettingsSchema* schema = g_settings_schema_source_lookup(g_settings_schema_source_get_default(),
                                                            "org.gnome.shell.keybindings", TRUE);
  if (!schema) GTEST_SKIP() << "GNOME Shell's keybinding schema is not installed";
  g_settings_schema_unref(schema);
  // The Shell's defaults hold <Shift>Print (screenshot) and Print, not <Control>Print or <Alt><Shift>x.
  GnomeCustomKeybindings store(backend_, {std::chrono::milliseconds(20)});
  std::map<std::string, std::vector<std::string>> seen;  // entry path -> bindings written
  std::vector<GSettings*> watched;
  for (const std::string& path : {shot_, full_}) {
    GSettings* entry = settings(kEntry, path.c_str());
    watched.push_back(entry);
    g_object_set_data_full(G_OBJECT(entry), "path", g_strdup(path.c_str()), g_free);
    g_signal_connect(entry, "changed::binding", G_CALLBACK(+[](GSettings* s, const gchar*, gpointer data) {
                       g_autofree gchar* value = g_settings_get_string(s, "binding");
                       (*static_cast<decltype(seen)*>(data))[static_cast<const char*>(g_object_get_data(G_OBJECT(s), "path"))]
                           .push_back(value);
                     }),
                     &seen);
  }
  // Runs the default main context well past the regrab delay; what was written meanwhile.
  auto written_later = [&] {
    while (g_main_context_pending(nullptr)) g_main_context_iteration(nullptr, FALSE);
    seen.clear();
    bool done = false;
    g_timeout_add(150, +[](gpointer d) { return *static_cast<bool*>(d) = true, G_SOURCE_REMOVE; }, &done);
    while (!done) g_main_context_iteration(nullptr, TRUE);
    return seen;
  };
  using Seen = std::map<std::string, std::vector<std::string>>;

  ASSERT_TRUE(store.write("kelvo-shot", "shot", "kelvo shot", "<Alt><Shift>x"));
  ASSERT_TRUE(store.write("kelvo-full", "full", "kelvo full", "<Shift>Print"));
  EXPECT_EQ(written_later(), (Seen{{full_, {"", "<Shift>Print"}}}));
  EXPECT_EQ(entry_string(full_, "binding"), "<Shift>Print");

  // Changed to a key the Shell does not hold before the regrab: the old key is not written back.
  ASSERT_TRUE(store.remove("kelvo-full"));
  ASSERT_TRUE(store.write("kelvo-full", "full", "kelvo full", "Print"));
  ASSERT_TRUE(store.write("kelvo-full", "full", "kelvo full", "<Control>Print"));
  EXPECT_EQ(written_later(), Seen{});
  EXPECT_EQ(entry_string(full_, "binding"), "<Control>Print");

  // Removed before the regrab: the entry stays out of the list and without a key.
  ASSERT_TRUE(store.write("kelvo-full", "full", "kelvo full", "<Shift>Print"));
  ASSERT_TRUE(store.remove("kelvo-full"));
  EXPECT_EQ(written_later(), Seen{});
  EXPECT_EQ(list(), (std::vector<std::string>{kUserEntry, shot_}));
  EXPECT_EQ(entry_string(full_, "binding"), "");
  for (GSettings* entry : watched) g_object_unref(entry);
}

TEST_F(GnomeHotkeysTest, TheSameKeyForBothActionsIsRefused) {
  auto hotkeys = service();
  ASSERT_TRUE(hotkeys->bind(ShortcutAction::Shot, Shortcut{kCtrl, "P"}));
  // Nothing has been written to GNOME at this point, so the clash is found among the service's own
  // bindings.
  auto second = hotkeys->bind(ShortcutAction::Full, Shortcut{kCtrl, "P"});
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error(), "The other shortcut has this key.");
}

}  // namespace
}  // namespace kelvo
