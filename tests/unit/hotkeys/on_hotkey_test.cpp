/*
 * Presses the registered shortcuts on a fake platform and checks what on_hotkey does: one starts a
 * shot, counted by "shot" events, the other saves a picture, counted as files in a temporary
 * folder. Both counts add up over a test, so an unchanged number means that a press did nothing of
 * that kind.
 */
#include "hotkeys/on_hotkey.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "hotkeys/apply_hotkeys.h"
#include "platform/fake/fake_app.h"
#include "settings/state_report.h"
#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

namespace fs = std::filesystem;

// Both must equal the defaults in Settings{}, which set-up registers, or the presses would not
// reach on_hotkey.
const Shortcut kShot{kAlt | kShift, "X"};
const Shortcut kFull{kShift, "PrintScreen"};

// One 4×4 monitor, the default shortcuts registered and their presses routed to on_hotkey,
// as start-up wires them; pictures are saved under a fresh temporary folder.
class OnHotkey : public ::testing::Test {
 protected:
  void SetUp() override {
    p().folders.pictures = pictures_.path().string();
    p().screens.screens = {FakeScreenCapture::solid(0, 0, 4, 4, {10, 20, 30, 255})};
    route_hotkeys(f_.app);
    apply_hotkeys(f_.app, Settings{});
  }
  FakePlatform& p() { return f_.platform; }
  int shots() {
    int n = 0;
    for (auto& [event, payload] : p().windows.events) n += event == "shot";
    return n;
  }
  std::size_t saved_files() {
    // With an error code, a folder that cannot be opened counts as zero files instead of throwing.
    std::error_code ec;
    std::size_t n = 0;
    for (auto it = fs::recursive_directory_iterator(pictures_.path(), ec); !ec && it != fs::recursive_directory_iterator();
         ++it)
      n += it->is_regular_file();
    return n;
  }

  // Declared before f_, so it is destroyed after it and the folder outlasts the app.
  testing::TempFolder pictures_;
  FakeApp f_;
};

TEST_F(OnHotkey, ThePressesStartAShotOrASave) {
  p().hotkeys.press(kShot);
  EXPECT_EQ(shots(), 1);
  EXPECT_EQ(saved_files(), 0u);

  p().hotkeys.press(kFull);
  EXPECT_EQ(saved_files(), 1u);
  EXPECT_EQ(shots(), 1);
  EXPECT_FALSE(f_.app.shared.busy);
}

TEST_F(OnHotkey, APressWhileTheSaveDialogIsOpenIsAnswered) {
  f_.app.shared.busy = true;  // the save dialog holds it
  p().hotkeys.press(kShot);
  p().hotkeys.press(kFull);
  EXPECT_EQ(shots(), 0);
  EXPECT_EQ(saved_files(), 0u);
  const std::string text = "Kelvo is busy with a save; try again once it is done.";
  EXPECT_EQ(p().notifier.bodies(), (std::vector<std::string>{text, text}));
}

TEST_F(OnHotkey, WithEditorsShowingOnlyTheFullScreenShortcutActs) {
  p().hotkeys.press(kShot);
  ASSERT_EQ(shots(), 1);
  p().windows.window("overlay-0").visible = true;
  p().hotkeys.press(kShot);
  EXPECT_EQ(shots(), 1);
  p().hotkeys.press(kFull);
  EXPECT_EQ(saved_files(), 1u);
}

TEST_F(OnHotkey, PausedShortcutsDoNothing) {
  pause_hotkeys(f_.app, true);
  p().hotkeys.press(kShot);
  EXPECT_EQ(shots(), 0);
  pause_hotkeys(f_.app, false);
  p().hotkeys.press(kShot);
  // One, not two: the press made while paused is dropped, not kept for later.
  EXPECT_EQ(shots(), 1);
}

TEST_F(OnHotkey, ALateFailureIsToldAndNoLongerCountsAsRegistered) {
  // The failure arrives after set-up has registered the shortcut, so it must both be told and undo
  // the success in the report, for that action alone.
  p().hotkeys.fail_late(ShortcutAction::Shot, "The desktop did not answer the shortcut request.");
  EXPECT_EQ(p().notifier.bodies(),
            std::vector<std::string>{
                "The shortcut Alt+Shift+X does not work: The desktop did not answer the shortcut request."});
  auto report = state_report(f_.app);
  ASSERT_TRUE(report) << report.error();
  EXPECT_EQ((*report)["shotOk"], false);
  EXPECT_EQ((*report)["fullOk"], true);
}

}  // namespace
}  // namespace kelvo
