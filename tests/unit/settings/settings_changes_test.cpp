/*
 * Sends changes through save_settings and set_autostart on a fake app and checks where they land:
 * the report, the live settings, the registered hotkeys and the JSON file. start() makes settings
 * live and registers their shortcuts but writes no file, so a missing file after a refusal shows
 * that nothing was saved. Unusable keys, keys held by another program and the same keys for both
 * actions are refused with the live settings and hotkeys as before. A file that cannot be written
 * or a poisoned lock is reported too, but the new hotkeys stay registered.
 */
#include "settings/settings_changes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "hotkeys/apply_hotkeys.h"
#include "platform/fake/fake_app.h"
#include "settings/current_settings.h"
#include "settings/settings_file.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// What the shortcuts of a default Settings parse to, and so what is registered after a plain
// start().
const Shortcut kAltShiftX{kAlt | kShift, "X"};
const Shortcut kShiftPrint{kShift, "PrintScreen"};

// An app whose configuration and Pictures folders live in a fresh temporary folder, with the
// shortcuts of its start settings registered as start-up does.
class SaveSettings : public ::testing::Test {
 protected:
  void SetUp() override {
    f_.platform.folders.config = (root_.path() / "config").string();
    f_.platform.folders.pictures = (root_.path() / "Pictures").string();
  }

  // Stands for a program already running with these settings. Calling it again inside a loop puts
  // back the live settings and hotkeys that an accepted case changed.
  void start(Settings s = {}) {
    (void)app().shared.settings.with_locked([&](Settings& live) { live = s; });
    apply_hotkeys(app(), s);
  }
  App& app() { return f_.app; }
  FakeHotkeyService& hotkeys() { return f_.platform.hotkeys; }
  fs::path file() { return root_.path() / "config" / "com.maelwick.kelvo" / "settings.json"; }
  testing::TempFolder root_;
  FakeApp f_;
};

TEST_F(SaveSettings, NormalisesFormatAndQualityAndKeepsTextsAsWritten) {
  start();
  struct Case {
    std::string format;
    int quality;
    std::string stored_format;
    int stored_quality;
  };
  // The format has to match exactly, so "JPG" falls back to png, and the quality is brought into
  // 10 to 100: 5 becomes 10 and 250 becomes 100.
  for (const auto& c : std::initializer_list<Case>{
           {"jpg", 90, "jpg", 90},
           {"JPG", 90, "png", 90},
           {"bmp", 5, "png", 10},
           {"png", 0, "png", 10},
           {"png", 10, "png", 10},
           {"jpg", 100, "jpg", 100},
           {"jpg", 250, "jpg", 100},
           {"jpg", 255, "jpg", 100},
       }) {
    Settings s;
    s.format = c.format;
    // The field holds 8 bits, so the table must stay at or below 255; 256 would wrap to 0 here and
    // be stored as 10.
    s.quality = uint8_t(c.quality);
    s.shotKey = " alt + shift+x";  // spacing and case are kept
    s.folder = "relative/folder";
    auto report = save_settings(app(), s);
    ASSERT_TRUE(report) << report.error();
    Settings live = current_settings(app().shared);
    EXPECT_EQ(live.format, c.stored_format) << c.format;
    EXPECT_EQ(live.quality, c.stored_quality) << c.quality;
    EXPECT_EQ(live.shotKey, " alt + shift+x");
    EXPECT_EQ(live.folder, "relative/folder");
    EXPECT_EQ((*report)["settings"]["format"], c.stored_format);
    EXPECT_EQ((*report)["settings"]["quality"], c.stored_quality);
    // The file must hold the normalised values too, or the next start would differ from the
    // running program.
    EXPECT_EQ(load_settings(f_.platform.folders), live);
  }
  // The oddly spaced text still parses to Alt+Shift+X, although it is stored as typed.
  EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{kAltShiftX, kShiftPrint}));
}

TEST_F(SaveSettings, RefusesUnusableSwitchedOnShortcutsBeforeChangingAnything) {
  struct Case {
    bool shot_on;
    std::string shot;
    bool full_on;
    std::string full;
    std::string error;  // empty: accepted
  };
  const std::string tail = " cannot be used. Use Ctrl, Alt or Super with a key, or Print Screen.";
  for (const auto& c : std::initializer_list<Case>{
           {true, "Shift+A", true, "Shift+PrintScreen", "Shift+A" + tail},
           {false, "Shift+A", true, "Shift+PrintScreen", ""},           // off: not looked at
           {true, "Win+X", true, "Shift+B", "Win+X" + tail},            // usable, does not parse; named first
           {true, "Alt+Shift+X", true, "Ctrl+Q+W", "Ctrl+Q+W" + tail},  // a second key
           {true, "Option+X", true, "Shift+PrintScreen", "Option+X" + tail},
           {true, "Alt+Shift+X", false, "", ""},
           {true, "PrintScreen", true, "ctrl+alt+f24", ""},
       }) {
    start();
    // An accepted case before this one wrote the file, which would spoil the check that a refusal
    // writes none. Removing a file that is not there is no error.
    fs::remove(file());
    Settings s;
    // Differs from the default of 90, so a refusal that still let the other fields through would
    // show up in the comparison with Settings{}.
    s.quality = 50;
    s.shotEnabled = c.shot_on;
    s.shotKey = c.shot;
    s.fullEnabled = c.full_on;
    s.fullKey = c.full;
    auto report = save_settings(app(), s);
    if (c.error.empty()) {
      ASSERT_TRUE(report) << report.error();
      EXPECT_EQ(current_settings(app().shared).shotKey, c.shot);
      continue;
    }
    ASSERT_FALSE(report) << c.shot;
    // The message repeats the shortcut as it was typed, not in a normalised spelling.
    EXPECT_EQ(report.error(), c.error);
    EXPECT_EQ(current_settings(app().shared), Settings{});
    EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{kAltShiftX, kShiftPrint}));
    EXPECT_FALSE(fs::exists(file()));
  }
}

TEST_F(SaveSettings, AChangedShortcutHeldElsewhereRestoresTheOldOnes) {
  Settings old;
  old.fullEnabled = false;
  start(old);
  // Set after start(), so the old screenshot shortcut is registered and there is something to
  // restore.
  hotkeys().held_by_others = {{kCtrl, "F9"}, {kCtrl, "F10"}};
  const std::string tail = " is used by another app. The old shortcut stays.";

  Settings s = old;
  s.shotKey = "ctrl+F9";
  EXPECT_EQ(save_settings(app(), s).error(), "ctrl+F9" + tail);

  s = old;  // switching on a held shortcut
  s.fullEnabled = true;
  s.fullKey = "Ctrl+F10";
  EXPECT_EQ(save_settings(app(), s).error(), "Ctrl+F10" + tail);

  // s still has the full-screen shortcut switched on with Ctrl+F10 from the step before, so both
  // are now changed and held.
  s.shotKey = "Ctrl+F9";  // both changed and held: the screenshot shortcut is named
  EXPECT_EQ(save_settings(app(), s).error(), "Ctrl+F9" + tail);

  EXPECT_EQ(current_settings(app().shared), old);
  // Only one shortcut is expected because the old settings have the full-screen one switched off.
  EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{kAltShiftX}));
  EXPECT_FALSE(fs::exists(file()));
}

TEST_F(SaveSettings, BothActionsOnTheSameKeysAreRefusedNamingTheActionThatHasThem) {
  struct Case {
    std::string shot, full, error;
  };
  // The action named is the one that keeps its keys: in the first case only the screenshot moves,
  // onto the default keys of the full-screen action, and in the second it is the other way round.
  for (const auto& c : std::initializer_list<Case>{
           {"Shift+PrintScreen", "Shift+PrintScreen", "Already used for Save full screen at once."},
           {"Alt+Shift+X", "alt + shift + x", "Already used for Screenshot."},  // spelling does not matter
           {"ctrl+f9", "Ctrl+F9", "Already used for Screenshot."},            // both moved
       }) {
    start();
    fs::remove(file());
    Settings s;
    s.shotKey = c.shot;
    s.fullKey = c.full;
    auto report = save_settings(app(), s);
    ASSERT_FALSE(report) << c.shot;
    EXPECT_EQ(report.error(), c.error);
    EXPECT_EQ(current_settings(app().shared), Settings{});
    EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{kAltShiftX, kShiftPrint}));
    EXPECT_FALSE(fs::exists(file()));
  }

  // One of them switched off may keep the other's keys; switching it on again is refused.
  start();
  Settings s;
  s.fullEnabled = false;
  s.fullKey = "Alt+Shift+X";
  // Accepted, so the live settings now hold the same keys twice; the next call changes nothing but
  // the switch, and the clash is still found.
  ASSERT_TRUE(save_settings(app(), s));
  s.fullEnabled = true;
  EXPECT_EQ(save_settings(app(), s).error(), "Already used for Screenshot.");
}

TEST_F(SaveSettings, AnUnchangedShortcutHeldElsewhereDoesNotStopTheChange) {
  // Has to come before start(), so that registering Shift+PrintScreen already fails at start-up
  // and the later save leaves that shortcut unchanged.
  hotkeys().held_by_others = {kShiftPrint};
  start();
  Settings s;
  s.quality = 70;
  auto report = save_settings(app(), s);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["shotOk"], true);
  // The save succeeds all the same; the report is where the caller learns that this shortcut does
  // not work.
  EXPECT_EQ((*report)["fullOk"], false);
  EXPECT_EQ(current_settings(app().shared).quality, 70);

  // Once the other program lets go, any accepted change registers it again.
  hotkeys().held_by_others.clear();
  // Only the quality changes, which shows that registering is tried again even when no shortcut
  // was edited.
  s.quality = 80;
  report = save_settings(app(), s);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["fullOk"], true);
  EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{kAltShiftX, kShiftPrint}));
}

TEST_F(SaveSettings, AFileThatCannotBeWrittenKeepsTheChangeLive) {
  start();
  // The parent folder must exist for the next line to create its file. That file takes the name of
  // the program's own folder, so settings.json cannot be created below it.
  fs::create_directories(root_.path() / "config");
  std::ofstream(root_.path() / "config" / "com.maelwick.kelvo") << "a file where the folder should be";
  Settings s;
  s.shotKey = "Ctrl+Alt+K";
  auto report = save_settings(app(), s);
  ASSERT_FALSE(report);
  EXPECT_EQ(report.error().rfind("Set, but not remembered: ", 0), 0u) << report.error();
  // Some reason must follow the fixed opening; its wording is left open.
  EXPECT_GT(report.error().size(), std::string("Set, but not remembered: ").size());
  EXPECT_EQ(current_settings(app().shared).shotKey, "Ctrl+Alt+K");
  EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{{kCtrl | kAlt, "K"}, kShiftPrint}));
}

TEST_F(SaveSettings, APoisonedSettingsLockIsReportedWithTheNewShortcutsRegistered) {
  start();
  // An exception leaving with_locked reaches the caller and leaves the lock poisoned, so the save
  // below finds it unusable.
  EXPECT_THROW((void)app().shared.settings.with_locked([](Settings&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  Settings s;
  s.shotKey = "Ctrl+Alt+K";
  EXPECT_EQ(save_settings(app(), s).error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(hotkeys().registered(), (std::vector<Shortcut>{{kCtrl | kAlt, "K"}, kShiftPrint}));
  EXPECT_FALSE(fs::exists(file()));
}

// One bad value in the file costs only that field: the next change writes every other
// customised value back as it was.
TEST_F(SaveSettings, AChangeAfterAFileWithOneBadValueKeepsTheOtherCustomisedValues) {
  fs::create_directories(file().parent_path());
  // 256 does not fit the 8-bit quality field, which makes it the one bad value.
  std::ofstream(file()) << R"({"notifications": false, "keepSelection": true, "captureCursor": true,
    "folder": "/media/usb/shots", "shotKey": "Ctrl+Alt+Shift+F12", "fullEnabled": false,
    "format": "jpg", "quality": 256})";
  // The loaded values must be live before the change is built from them, or the save would write
  // defaults over the customised ones.
  start(load_settings(f_.platform.folders));
  Settings change = current_settings(app().shared);  // what the Options page sends back
  change.notifications = true;
  ASSERT_TRUE(save_settings(app(), change));

  // Values are given in the order the fields are declared. The quality is back at its default of
  // 90, notifications carries the change, and fields absent from the file, such as fullKey, have
  // their defaults.
  Settings expected{true, true, true, "/media/usb/shots", true, "Ctrl+Alt+Shift+F12", false, "Shift+PrintScreen",
                    "jpg", 90};
  EXPECT_EQ(load_settings(f_.platform.folders), expected);
}

TEST_F(SaveSettings, AutostartFollowsTheSwitchAndPassesServiceErrorsOn) {
  start();
  ASSERT_TRUE(set_autostart(app(), true));
  EXPECT_TRUE(f_.platform.autostart.enabled);
  ASSERT_TRUE(set_autostart(app(), false));
  EXPECT_FALSE(f_.platform.autostart.enabled);
  // From here the fake service fails, and its text must come back unaltered, with nothing put
  // before it.
  f_.platform.autostart.error = "Cannot write /x: Read-only file system";
  EXPECT_EQ(set_autostart(app(), true).error(), "Cannot write /x: Read-only file system");
}

}  // namespace
}  // namespace kelvo
