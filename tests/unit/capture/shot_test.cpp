/*
 * Drives a shot from capture to end against a fake platform. start_capture stores one picture per
 * monitor under a new id, brings up an editor window for each and emits "shot"; end_shot drops the
 * pictures, hides the editors and emits "shot-end". Tests plant window states and failures in
 * FakeApp first, then read its recorded events, operations, sleeps and notifications. Spawned work
 * runs inline unless a test clears spawn_inline, so effects can be checked as soon as a call
 * returns.
 */
#include "capture/shot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <tuple>

#include "capture/shot_commands.h"
#include "hotkeys/on_hotkey.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

// Two monitors of different size, the second starting at column 4, right after the first, and one
// row higher, so mixed-up pictures or a lost negative origin show.
struct ShotTest : ::testing::Test {
  ShotTest() {
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {10, 20, 30, 255}),
                                  FakeScreenCapture::solid(4, -1, 3, 3, {1, 2, 3, 255})};
    f.platform.windows.windows["main"];
    f.platform.windows.windows["about"];
  }
  FakeWindowShell& windows() { return f.platform.windows; }
  // Copies the state out of the lock. The dereference needs a lock that is not poisoned, so tests
  // that call poison() on it must read the shot another way.
  CurrentShot shot() { return *f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s; }); }
  // An exception leaving the callback poisons the lock: later with_locked calls return an error
  // instead of running. It is caught here so the test itself goes on.
  static void poison(auto& guarded) {
    try {
      (void)guarded.with_locked([](auto&) { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
  }

  FakeApp f;
};

TEST_F(ShotTest, CaptureStoresPicturesMakesEditorsAndAnnouncesTheShot) {
  start_capture(f.app, 0);

  CurrentShot s = shot();
  ASSERT_TRUE(s.pictures);
  ASSERT_EQ(s.pictures->size(), 2u);
  EXPECT_EQ(s.id, 1u);
  EXPECT_EQ((*s.pictures)[1].x, 4);
  EXPECT_EQ((*s.pictures)[1].y, -1);
  // Each editor paints the shot's own picture (shared, not copied) and is on screen at once.
  for (std::size_t i : {0u, 1u}) {
    const auto& w = windows().window("overlay-" + std::to_string(i));
    // Addresses are compared, since a copy with equal pixels would pass a comparison of values. s
    // keeps the pictures alive meanwhile.
    EXPECT_EQ(w.frozen.get(), &(*s.pictures)[i]);
    EXPECT_TRUE(w.visible && w.fullscreen);
  }
  ASSERT_EQ(windows().events.size(), 1u);
  EXPECT_EQ(windows().events[0].first, "shot");
  EXPECT_TRUE(windows().events[0].second.is_null());
  EXPECT_TRUE(f.platform.threads.sleeps.empty());
  EXPECT_FALSE(f.app.shared.busy);
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

TEST_F(ShotTest, WhereTheCaptureLendsEachMonitorItsEditorShowsItFromThereAndTheShotKeepsACopy) {
  f.platform.screens.lends = true;
  for (MonitorPicture& m : f.platform.screens.screens)
    for (std::size_t i = 3; i < m.picture.pixels.size(); i += 4) m.picture.pixels[i] = 0;  // as X servers hand it
  // The second picture starts at (4, -1), so this pointer is at its column 1, row 1.
  f.platform.display.pointer_at = PointerPosition{5, 0};  // the cursor on the second
  (void)f.app.shared.settings.with_locked([](Settings& s) { s.captureCursor = true; });
  start_capture(f.app, 0);

  EXPECT_EQ(f.platform.screens.all_captures.load(), 0);
  EXPECT_EQ(f.platform.screens.lent_captures.load(), 2);
  CurrentShot s = shot();
  ASSERT_TRUE(s.pictures);
  ASSERT_EQ(s.pictures->size(), 2u);
  for (std::size_t i : {0u, 1u}) {
    const ScreenPicture& stored = (*s.pictures)[i];
    const ScreenPicture& painted = *windows().window("overlay-" + std::to_string(i)).frozen;
    EXPECT_EQ(std::tuple(stored.x, stored.y, stored.width, stored.height),
              std::tuple(painted.x, painted.y, painted.width, painted.height));
    EXPECT_EQ(stored.pixels, painted.pixels) << "the editor shows the finished picture the shot keeps";
    // The pointer is off the first monitor, so there only the alpha, zeroed above, can make the
    // difference.
    EXPECT_NE(stored.pixels, f.platform.screens.screens[i].picture.pixels) << "finished: opaque, with the cursor";
    EXPECT_TRUE(windows().window("overlay-" + std::to_string(i)).visible);
  }
  // Each shown once, at once; the shot's event after both.
  const auto& ops = windows().operations;
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "frozen overlay-0"), 1);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), "show overlay-1"), 1);
  ASSERT_EQ(windows().events.size(), 1u);
  EXPECT_EQ(windows().events[0].first, "shot");
}

TEST_F(ShotTest, EscapeInAnEditorShownBeforeTheShotWasStoredEndsTheShotForGood) {
  // The user closes the first editor while the second monitor is still being captured: no
  // picture stays, no editor stays on screen, and no page is told of a shot to open.
  f.platform.screens.lends = true;
  f.platform.screens.after_lending = [&] {
    f.platform.screens.after_lending = nullptr;
    // Runs inside start_capture, before the shot is stored. The hook is cleared first so that the
    // second capture below is not ended too.
    end_shot(f.app);
  };
  start_capture(f.app, 0);
  EXPECT_FALSE(shot().pictures);
  for (const char* label : {"overlay-0", "overlay-1"}) EXPECT_FALSE(windows().window(label).visible) << label;
  for (const auto& [event, payload] : windows().events) EXPECT_NE(event, "shot");
  EXPECT_FALSE(f.app.shared.busy);
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  // The next shortcut opens the editor as usual.
  start_capture(f.app, 0);
  EXPECT_TRUE(shot().pictures);
  EXPECT_TRUE(windows().window("overlay-1").visible);
}

TEST_F(ShotTest, EditorsThatCannotPaintThePictureWaitHiddenForTheirPage) {
  // Failing to paint does not fail the capture: the pictures are kept, the event still goes out to
  // the pages and the user is told nothing.
  windows().fail_frozen = "no painting here";
  start_capture(f.app, 0);
  EXPECT_TRUE(shot().pictures);
  EXPECT_FALSE(windows().window("overlay-0").visible);
  EXPECT_FALSE(windows().window("overlay-1").visible);
  EXPECT_EQ(windows().events.size(), 1u);
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

// The first capture takes id 1, the failed one leaves the counter at 2, the last takes 2 and moves
// it to 3.
TEST_F(ShotTest, IdsCountSuccessfulCapturesOnly) {
  start_capture(f.app, 0);
  // Without this the open editors would make the next start_capture return without trying.
  end_shot(f.app);
  f.platform.screens.error = "cannot reach the display";
  start_capture(f.app, 0);
  f.platform.screens.error.reset();
  start_capture(f.app, 0);
  EXPECT_EQ(shot().id, 2u);
  EXPECT_EQ(f.app.shared.next_shot_id, 3u);
}

// A visible, unminimized window of the app is hidden and the wait raised to at least 250: a delay
// of 0 becomes 250, 400 stays 400. With nothing to hide the delay is used as given, and 0 means no
// sleep call at all.
TEST_F(ShotTest, OwnWindowsAreHiddenAndTheWaitRaised) {
  struct Case {
    const char* name;
    bool main_visible, main_minimized, about_visible;
    uint64_t delay;
    std::vector<uint64_t> sleeps;
    bool main_after, about_after;
  };
  const Case cases[] = {
      {"nothing shown, no wait", false, false, false, 0, {}, false, false},
      {"nothing shown keeps the tray wait", false, false, false, 250, {250}, false, false},
      {"app window shown", true, false, false, 0, {250}, false, false},
      {"about window shown", false, false, true, 0, {250}, false, false},
      {"minimized app window left alone", true, true, false, 0, {}, true, false},
      {"longer wait kept", true, false, true, 400, {400}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp g;
    g.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 2, 2, {0, 0, 0, 255})};
    g.platform.windows.windows["main"] = {.visible = c.main_visible, .minimized = c.main_minimized};
    g.platform.windows.windows["about"] = {.visible = c.about_visible};
    start_capture(g.app, c.delay);
    EXPECT_EQ(g.platform.threads.sleeps, c.sleeps);
    EXPECT_EQ(g.platform.windows.window("main").visible, c.main_after);
    EXPECT_EQ(g.platform.windows.window("about").visible, c.about_after);
    EXPECT_EQ(g.platform.windows.events.size(), 1u);
  }
}

// The shot remembers which windows it hid, and the first end_shot uses that up. A minimized window
// is not hidden, so its visible flag stays true through capture and end.
TEST_F(ShotTest, AppWindowsTheShotHidComeBackWhenItEnds) {
  struct Case {
    const char* name;
    bool main_visible, main_minimized, about_visible;
    bool main_after, about_after;
  };
  const Case cases[] = {
      {"app window", true, false, false, true, false},
      {"both", true, false, true, true, true},
      {"minimized app window untouched", true, true, false, true, false},
      {"none shown, none shown after", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeApp g;
    g.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 2, 2, {0, 0, 0, 255})};
    g.platform.windows.windows["main"] = {.visible = c.main_visible, .minimized = c.main_minimized};
    g.platform.windows.windows["about"] = {.visible = c.about_visible};
    start_capture(g.app, 0);
    end_shot(g.app);
    EXPECT_EQ(g.platform.windows.window("main").visible, c.main_after);
    EXPECT_EQ(g.platform.windows.window("about").visible, c.about_after);
    end_shot(g.app);  // only the shot that hid them brings them back
    // Hidden by hand, so a further end_shot that still remembered the window would show it again.
    g.platform.windows.window("main").visible = false;
    end_shot(g.app);
    EXPECT_FALSE(g.platform.windows.window("main").visible);
  }
}

TEST_F(ShotTest, RequestWhileBusyLeavesNoTrace) {
  // Visible, so that a refusal coming only after the app's windows were hidden would be noticed.
  windows().window("main").visible = true;
  f.app.shared.busy = true;
  f.app.shared.busy_with = BusyWith::kCapture;  // the capture under way answers it
  start_capture(f.app, 0);
  EXPECT_FALSE(shot().pictures);
  EXPECT_TRUE(windows().window("main").visible);
  EXPECT_TRUE(windows().events.empty());
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  EXPECT_EQ(f.app.shared.next_shot_id, 1u);
  EXPECT_TRUE(f.app.shared.busy);  // still the other task's
}

TEST_F(ShotTest, APressWhileASaveRunsIsToldSo) {
  // busy_with is left at its default, which is answered as a save, unlike kCapture in the test
  // above, which stays silent.
  f.app.shared.busy = true;  // a save or its dialog
  // The optional tells whether done was called at all, the Result inside what it was told.
  std::optional<Result<std::string>> asked;
  start_capture(f.app, 0);
  // A request with a done callback gets the text through it instead of a notification, hence one
  // body after two requests.
  start_capture(f.app, CaptureRequest{.done = [&](Result<std::string> r) { asked = r; }});
  const std::string text = "Kelvo is busy with a save; try again once it is done.";
  EXPECT_EQ(f.platform.notifier.bodies(), std::vector<std::string>{text}) << "the press; the command is told itself";
  ASSERT_TRUE(asked && !*asked);
  EXPECT_EQ(asked->error(), text);
  EXPECT_FALSE(shot().pictures);
  EXPECT_TRUE(f.app.shared.busy);
}

TEST_F(ShotTest, RequestWhileAnEditorIsOnScreenKeepsTheEditedShot) {
  start_capture(f.app, 0);
  windows().window("overlay-1").visible = true;
  windows().events.clear();
  start_capture(f.app, 0);
  EXPECT_EQ(shot().id, 1u);
  EXPECT_TRUE(shot().pictures);
  EXPECT_TRUE(windows().events.empty());
  EXPECT_FALSE(f.app.shared.busy);
}

TEST_F(ShotTest, TakeShotAnswersBeforeAnyWindowChanges) {
  // Holds spawned work back until run_spawned, so the state between the answer and the capture can
  // be checked.
  f.platform.threads.spawn_inline = false;
  windows().window("main").visible = true;
  take_shot(f.app);
  EXPECT_TRUE(windows().window("main").visible);
  EXPECT_TRUE(windows().operations.empty());
  f.platform.threads.run_spawned();
  EXPECT_FALSE(windows().window("main").visible);
  EXPECT_EQ(f.platform.threads.sleeps, std::vector<uint64_t>{250});
}

TEST_F(ShotTest, ScreenshotShortcutCapturesWithoutWaiting) {
  on_hotkey(f.app, ShortcutAction::Shot);
  EXPECT_EQ(shot().id, 1u);
  EXPECT_TRUE(f.platform.threads.sleeps.empty());
}

TEST_F(ShotTest, FailuresEndTheShotAndAlwaysNotify) {
  struct Case {
    const char* name;
    std::function<void(FakeApp&)> arrange;
    std::string text;
  };
  // A failed event can come when pictures and editors are already in place, so the checks below
  // ask that both are undone.
  const Case cases[] = {
      {"capture", [](FakeApp& g) { g.platform.screens.error = "No monitor found."; },
       "Could not take the screenshot. No monitor found."},
      {"window creation", [](FakeApp& g) { g.platform.windows.fail_create = "no display"; },
       "Could not take the screenshot. no display"},
      {"event", [](FakeApp& g) { g.platform.windows.fail_emit = "view gone"; },
       "Could not take the screenshot. view gone"},
      {"poisoned shot lock", [](FakeApp& g) { poison(g.app.shared.current_shot); },
       "Could not take the screenshot. poisoned lock: another task failed inside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Settings quiet;
    // Switched off to show that failures are told whatever this setting says.
    quiet.notifications = false;
    FakeApp g(quiet);
    g.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 2, 2, {0, 0, 0, 255})};
    c.arrange(g);
    start_capture(g.app, 0);
    EXPECT_EQ(g.platform.notifier.bodies(), std::vector<std::string>{c.text});
    // shot() would dereference an error in the poisoned row; value_or(false) takes a lock that
    // cannot be read as holding no pictures.
    auto pictures = g.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; });
    EXPECT_FALSE(pictures.value_or(false));
    EXPECT_FALSE(g.app.shared.busy);
    for (auto& [label, w] : g.platform.windows.windows) EXPECT_FALSE(w.visible) << label;
  }
}

TEST_F(ShotTest, EndShotHidesEditorsDropsPicturesKeepsTheId) {
  start_capture(f.app, 0);
  for (auto label : {"overlay-0", "overlay-1"}) windows().window(label) = {.visible = true, .fullscreen = true};
  // Shown after the capture, so it is not among the windows the shot hid and end_shot has to leave
  // it as it is.
  windows().window("main").visible = true;
  end_shot(f.app);
  // Null pictures, not the id, mark a shot as over: the id stays at 1.
  EXPECT_FALSE(shot().pictures);
  EXPECT_EQ(shot().id, 1u);
  for (auto label : {"overlay-0", "overlay-1"}) {
    EXPECT_FALSE(windows().window(label).visible);
    EXPECT_FALSE(windows().window(label).fullscreen);
    EXPECT_FALSE(windows().window(label).frozen);
  }
  EXPECT_TRUE(windows().window("main").visible);
  EXPECT_EQ(windows().events.back().first, "shot-end");
}

TEST_F(ShotTest, EndShotWithoutShotOrWithPoisonedLockStillHidesAndAnnounces) {
  windows().windows["overlay-0"].visible = true;
  close_overlays(f.app);
  EXPECT_FALSE(windows().window("overlay-0").visible);
  windows().window("overlay-0").visible = true;
  // end_shot can no longer read the shot, yet hiding and the event must not depend on that, or an
  // editor would stay on screen.
  poison(f.app.shared.current_shot);
  end_shot(f.app);
  EXPECT_FALSE(windows().window("overlay-0").visible);
  ASSERT_EQ(windows().events.size(), 2u);
  EXPECT_EQ(windows().events[1].first, "shot-end");
}

TEST_F(ShotTest, AnEditorPageLostMidShotEndsItOnceAndSaysSo) {
  start_capture(f.app, 0);
  for (auto label : {"overlay-0", "overlay-1"}) windows().window(label) = {.visible = true, .fullscreen = true};

  // Every view of the shared web process reports the loss; only the first ends the shot.
  on_editor_page_gone(f.app, "main");
  EXPECT_TRUE(shot().pictures);
  on_editor_page_gone(f.app, "overlay-1");
  // The first loss already dropped the pictures, so this one finds no open shot and adds no second
  // notification.
  on_editor_page_gone(f.app, "overlay-0");

  EXPECT_FALSE(shot().pictures);
  EXPECT_FALSE(windows().window("overlay-0").visible);
  ASSERT_EQ(f.platform.notifier.shown.size(), 1u);
  EXPECT_EQ(f.platform.notifier.shown[0].body,
            "Could not take the screenshot. The editor stopped working; try again.");
  f.platform.notifier.shown.clear();
  on_editor_page_gone(f.app, "overlay-0");  // no shot open: nothing to tell
  EXPECT_TRUE(f.platform.notifier.shown.empty());
}

TEST_F(ShotTest, EnsureEditorWindowCreatesOnlyMissingOnes) {
  // Created by hand, so asking for editor 0 must find it and record no "create".
  windows().windows["overlay-0"].visible = true;
  EXPECT_TRUE(ensure_editor_window(f.app, 0));
  EXPECT_TRUE(ensure_editor_window(f.app, 1));
  EXPECT_EQ(windows().operations, std::vector<std::string>{"create overlay-1"});
  windows().fail_create = "out of memory";
  // The platform's error comes back unchanged; the "Could not take the screenshot." prefix is not
  // added at this level.
  EXPECT_EQ(ensure_editor_window(f.app, 2).error(), "out of memory");
}

}  // namespace
}  // namespace kelvo
