#include "settings/state_report.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "hotkeys/apply_hotkeys.h"
#include "platform/fake/fake_app.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

TEST(StateReport, FieldsInOrderWithTheDefaultsAndTheDefaultSaveFolder) {
  FakeApp f;
  testing::TempFolder home;  // a folder the save folder can be made in, on every machine
  f.platform.folders.pictures = home / "Pictures";
  apply_hotkeys(f.app, Settings{});
  auto report = state_report(f.app);
  ASSERT_TRUE(report) << report.error();
  // Literal wire text: the order of fields is part of what pages receive.
  EXPECT_EQ(report->dump(),
            R"({"settings":{"notifications":true,"keepSelection":false,"captureCursor":false,"folder":"",)"
            R"("shotEnabled":true,"shotKey":"Alt+Shift+X","fullEnabled":true,"fullKey":"Shift+PrintScreen",)"
            R"("format":"png","quality":90},"autostart":false,"shotOk":true,"fullOk":true,"version":"0.1.0",)"
            R"("folder":")" + home / "Pictures/Kelvo" + R"(",)"
            R"("folderProblem":"","desktop":"other",)"
            R"("desktopShortcuts":{"desktop":"","written":false,"lines":[]},"screenshotPermission":"","trayIcon":""})");
}

// Options warns about a save folder that cannot take pictures, without making anything.
TEST(StateReport, FolderProblemSaysWhyASaveCannotGoThere) {
  testing::TempFolder dir;
  std::ofstream(dir / "file") << "x";
  struct Case {
    std::string folder, problem;
  };
  const Case cases[] = {
      {dir / "Kelvo", ""},                    // made on the first save
      {dir / "a/b", ""},                  // so are its parents
      {dir / "file", "Not a directory"},      // a file of that name
      {dir / "file/shots", "Not a directory"},
  };
  for (const Case& c : cases) {
    FakeApp f;
    f.app.shared.settings.with_locked([&](Settings& s) { s.folder = c.folder; });
    auto report = state_report(f.app);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ((*report)["folderProblem"], c.problem) << c.folder;
    EXPECT_FALSE(std::filesystem::exists(dir / "Kelvo"));
  }
}

// The start page tells GNOME users how to get the icon only when nothing shows it; while the
// desktop has not answered yet (or before the tray exists) nothing is known, so nothing is said.
TEST(StateReport, TrayIconSaysWhetherSomethingShowsTheIcon) {
  struct Case {
    bool tray_built;
    std::optional<bool> shown;
    const char* reported;
  };
  for (auto [tray_built, shown, reported] : std::initializer_list<Case>{
           {false, std::nullopt, ""},
           {true, std::nullopt, ""},
           {true, true, "shown"},
           {true, false, "missing"},
       }) {
    FakeApp f;
    f.platform.folders.pictures = "/p";
    f.platform.tray.shown = shown;
    if (!tray_built) f.app.services.tray = nullptr;
    auto report = state_report(f.app);
    ASSERT_TRUE(report) << report.error();
    // The message prints an unknown state as 0, the same as false.
    EXPECT_EQ((*report)["trayIcon"], reported) << tray_built << " " << shown.value_or(false);
  }
}

TEST(StateReport, OkFlagsComeFromTheLastRegistrationAndSurviveAPause) {
  struct Case {
    bool shot_on;
    bool shot_held;
    bool shot_ok;
  };
  for (auto [shot_on, shot_held, shot_ok] : std::initializer_list<Case>{
           {true, false, true},
           {true, true, false},
           {false, true, true},  // switched off counts as OK
       }) {
    FakeApp f;
    Settings s;
    s.shotEnabled = shot_on;
    s.folder = "/data/shots";
    (void)f.app.shared.settings.with_locked([&](Settings& live) { live = s; });
    // This is the default shotKey, Alt+Shift+X, so only that registration can fail;
    // Shift+PrintScreen stays free and fullOk is true in each case.
    if (shot_held) f.platform.hotkeys.held_by_others = {{kAlt | kShift, "X"}};
    apply_hotkeys(f.app, s);
    // Pausing takes the shortcuts away, but the flags must still tell how the last registration
    // went.
    pause_hotkeys(f.app, true);
    auto report = state_report(f.app);
    ASSERT_TRUE(report) << report.error();
    EXPECT_EQ((*report)["shotOk"], shot_ok);
    EXPECT_EQ((*report)["fullOk"], true);
    EXPECT_EQ((*report)["folder"], "/data/shots");
  }
}

TEST(StateReport, AutostartIsOnlyTrueWhenTheServiceSaysSo) {
  FakeApp f;
  f.platform.folders.pictures = "/p";
  f.platform.autostart.enabled = true;
  EXPECT_EQ((*state_report(f.app))["autostart"], true);
  // The service still has enabled set, but a failed read counts as off and does not make the whole
  // report fail.
  f.platform.autostart.error = "cannot read";
  EXPECT_EQ((*state_report(f.app))["autostart"], false);
}

TEST(StateReport, FailsOnAPoisonedShortcutLockOrAnUnknownSaveFolder) {
  FakeApp f;  // no Pictures folder and an empty `folder`
  EXPECT_EQ(state_report(f.app).error(), "unknown path");

  // With the save folder known, the next failure can come only from the lock.
  f.platform.folders.pictures = "/p";
  // An exception inside with_locked poisons the lock and still reaches the caller, so it has to be
  // caught here.
  EXPECT_THROW((void)f.app.shared.hotkeys.with_locked([](RegisteredHotkeys&) { throw std::runtime_error("x"); }),
               std::runtime_error);
  EXPECT_EQ(state_report(f.app).error(), "poisoned lock: another task failed inside");
}

}  // namespace
}  // namespace kelvo
