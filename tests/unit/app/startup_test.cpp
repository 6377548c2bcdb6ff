/*
 * Checks how the main window is brought forward, how closing a window hides it, how the hidden
 * start is recognised and how editor windows are created. Each test prepares the fake platform
 * inside FakeApp, calls one function with its app, then reads the recorded operations, events or
 * window flags. Creation goes through the fake's threads, which run the work at once unless
 * spawn_inline is false.
 */
#include "app/startup.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

struct StartupTest : ::testing::Test {
  FakeApp f;
  FakeWindowShell& windows = f.platform.windows;
  void SetUp() override {
    // Indexing the map creates each window directly, so nothing is recorded in operations before
    // the test acts.
    for (auto* label : {"main", "about", "overlay-0", "overlay-1"}) windows.windows[label];
  }
};

TEST_F(StartupTest, ShowAppWindowRestoresShowsFocusesThenTellsThePage) {
  windows.window("main").minimized = true;
  show_app_window(f.app, "options");
  EXPECT_EQ(windows.operations, (std::vector<std::string>{"unminimize main", "show main", "focus main"}));
  EXPECT_FALSE(windows.window("main").minimized);
  ASSERT_EQ(windows.events.size(), 1u);
  EXPECT_EQ(windows.events[0].first, "view");
  // The view name travels as a JSON string, hence the quotes in the dump.
  EXPECT_EQ(windows.events[0].second.dump(), "\"options\"");
}

TEST_F(StartupTest, ShowAppWindowWithoutMainDoesNothing) {
  windows.windows.erase("main");
  show_app_window(f.app, "home");
  EXPECT_TRUE(windows.operations.empty());
  EXPECT_TRUE(windows.events.empty());
}

TEST_F(StartupTest, ShowAppWindowCarriesOnPastAFailedEmit) {
  // Telling the page fails here, but the window must still appear and no error reaches the caller.
  windows.fail_emit = "no page";
  show_app_window(f.app, "home");
  EXPECT_TRUE(windows.window("main").visible);
}

TEST_F(StartupTest, ClosingAnAppWindowHidesOnlyIt) {
  for (auto& [label, w] : windows.windows) w.visible = true;
  on_close_request(f.app, "about");
  EXPECT_FALSE(windows.window("about").visible);
  EXPECT_TRUE(windows.window("main").visible);
  EXPECT_TRUE(windows.window("overlay-0").visible);
}

TEST_F(StartupTest, ClosingAnEditorWindowHidesEveryEditorWindow) {
  // "overlay-" has no number and matches no existing window, yet it still hides every editor
  // window: the prefix decides, not a valid index.
  for (auto* closed : {"overlay-1", "overlay-"}) {
    for (auto& [label, w] : windows.windows) w.visible = true;
    on_close_request(f.app, closed);
    EXPECT_FALSE(windows.window("overlay-0").visible) << closed;
    EXPECT_FALSE(windows.window("overlay-1").visible) << closed;
    EXPECT_TRUE(windows.window("main").visible) << closed;
  }
}

// The argument must match whole and in case, at any position after the first. An empty list must
// be handled as well, since it has no program name to skip.
TEST(StartedHidden, OnlyTheExactArgumentAfterTheProgramNameCounts) {
  struct Case {
    std::vector<std::string> args;
    bool hidden;
  } cases[] = {
      {{"kelvo"}, false},
      {{"kelvo", "--hidden"}, true},
      {{"kelvo", "x", "--hidden", "y"}, true},
      {{"kelvo", "--Hidden"}, false},
      {{"kelvo", "--hidden=1"}, false},
      {{"kelvo", "-hidden"}, false},
      {{"--hidden"}, false},  // the program's own name is not an argument
      {{}, false},
  };
  for (auto& c : cases) EXPECT_EQ(started_hidden(c.args), c.hidden) << ::testing::PrintToString(c.args);
}

TEST(PrepareEditorWindows, OnePerMonitorOrOneWhenMonitorsCannotBeListed) {
  FakeApp three;
  // Default monitors are enough, as only their number decides the labels: three give overlay-0 to
  // overlay-2.
  three.platform.display.monitor_list = std::vector<MonitorInfo>(3);
  prepare_editor_windows(three.app);
  EXPECT_EQ(three.platform.windows.labels(), (std::vector<std::string>{"overlay-0", "overlay-1", "overlay-2"}));

  FakeApp unknown;
  unknown.platform.display.monitors_error = "no monitors";
  prepare_editor_windows(unknown.app);
  EXPECT_EQ(unknown.platform.windows.labels(), (std::vector<std::string>{"overlay-0"}));
}

TEST(PrepareEditorWindows, RunsOnItsOwnThreadAndIgnoresFailures) {
  FakeApp f;
  // Holding the work back shows that two monitors still need only one thread; the windows are
  // attempted when run_spawned is called.
  f.platform.threads.spawn_inline = false;
  f.platform.display.monitor_list = std::vector<MonitorInfo>(2);
  f.platform.windows.fail_create = "out of memory";
  prepare_editor_windows(f.app);
  EXPECT_EQ(f.platform.threads.spawned.size(), 1u);
  f.platform.threads.run_spawned();  // every index is tried; nothing is thrown or reported
  EXPECT_TRUE(f.platform.windows.labels().empty());
}

}  // namespace
}  // namespace kelvo
