/*
 * Checks the countdown before a screenshot or a full save: what it displays, how long it sleeps,
 * and how Escape or a second request ends it. The fake threads record each sleep and call a hook
 * during it, which lets a test act in the middle of a countdown without waiting in real time.
 * Requests have finished when their start function returns, so outcomes are read straight
 * afterwards. The busy flag and the countdown state in the shared data decide whether a new
 * request runs, cancels or is refused.
 */
#include "capture/countdown.h"

#include <gtest/gtest.h>

#include <numeric>
#include <optional>

#include "capture/shot.h"
#include "output/full_save.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

struct CountdownTest : ::testing::Test {
  // One small screen of a single colour, so that a capture which does go ahead has something to
  // store.
  CountdownTest() { f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {10, 20, 30, 255})}; }

  bool shot_stored() {
    return *f.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; });
  }
  // The sum of the recorded sleeps serves as the clock of these tests.
  uint64_t slept() {
    auto& s = f.platform.threads.sleeps;
    return std::accumulate(s.begin(), s.end(), uint64_t{0});
  }
  // Runs `act` once, after the countdown has slept `after_ms`.
  void meanwhile(uint64_t after_ms, std::function<void()> act) {
    // The hook runs at every sleep, so done keeps act to a single run. It is set before act is
    // called, in case act itself leads to another sleep.
    f.platform.threads.while_sleeping = [this, after_ms, act, done = false]() mutable {
      if (!done && slept() >= after_ms) {
        done = true;
        act();
      }
    };
  }
  std::function<void(Result<std::string>)> into(std::optional<Result<std::string>>& outcome) {
    // The outcome is held by reference and must outlive the request.
    return [&outcome](Result<std::string> r) { outcome = std::move(r); };
  }

  FakeApp f;
  // Bound to a part of f, so it has to be declared after it.
  FakeCountdownDisplay& display = f.platform.countdown;
};

TEST_F(CountdownTest, ShowsTheSecondsLeftThenHidesBeforeTheCapture) {
  std::optional<Result<std::string>> outcome;
  std::vector<bool> visible_while_counting, visible_at_capture;
  f.platform.threads.while_sleeping = [&] { visible_while_counting.push_back(display.visible); };
  f.platform.screens.while_capturing = [&] { visible_at_capture.push_back(display.visible); };
  start_capture(f.app, CaptureRequest{.countdown_ms = 2500, .done = into(outcome)});

  // A part of a second counts as a whole one: 2500 ms starts at 3, then shows 2 and 1.
  EXPECT_EQ(display.shown, (std::vector<uint32_t>{3, 2, 1}));
  EXPECT_FALSE(display.visible);
  EXPECT_EQ(slept(), 2500u);
  // The 2500 ms are slept in 50 short steps, with the display up during each one. Short steps are
  // what let a cancel take effect quickly.
  EXPECT_EQ(visible_while_counting, std::vector<bool>(50, true));
  // Had the display still been up at this moment, it could appear in the picture.
  EXPECT_EQ(visible_at_capture, std::vector<bool>{false});
  EXPECT_TRUE(shot_stored());
  ASSERT_TRUE(outcome && *outcome);
  EXPECT_EQ(f.app.shared.countdown, 0);
  EXPECT_FALSE(f.app.shared.busy);
}

TEST_F(CountdownTest, NoDelayShowsNothing) {
  start_capture(f.app, CaptureRequest{.countdown_ms = 0});
  EXPECT_TRUE(display.shown.empty());
  EXPECT_TRUE(f.platform.threads.sleeps.empty());
  EXPECT_TRUE(shot_stored());
}

TEST_F(CountdownTest, EscapeCancelsAndNothingIsCaptured) {
  std::optional<Result<std::string>> outcome;
  meanwhile(1000, [&] { display.press_escape(); });
  start_capture(f.app, CaptureRequest{.countdown_ms = 3000, .done = into(outcome)});

  EXPECT_FALSE(shot_stored());
  EXPECT_FALSE(display.visible);
  // Escape comes once 1000 ms have been slept, so less than 200 ms more may pass before the
  // countdown notices it.
  EXPECT_LT(slept(), 1200u);  // stopped at once, not at the end
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error(), "The screenshot was cancelled.");
  EXPECT_TRUE(f.platform.notifier.shown.empty());
  EXPECT_FALSE(f.app.shared.busy);
  // The next request is not affected, and Escape outside a countdown does nothing.
  display.press_escape();
  // This second request proves that the cancel was used up and the busy flag released.
  start_capture(f.app, 0);
  EXPECT_TRUE(shot_stored());
}

// The second request cancels the countdown but does not take its place: both callers get an error,
// each with its own text, and no picture is stored.
TEST_F(CountdownTest, AnotherRequestCancelsItWhateverItIs) {
  struct Case {
    const char* name;
    std::function<void(App&, std::optional<Result<std::string>>&)> second;
  } cases[] = {
      {"shot", [](App& app, auto& o) { start_capture(app, CaptureRequest{.done = [&o](auto r) { o = r; }}); }},
      {"full save", [](App& app, auto& o) { start_full_save(app, FullSaveRequest{.done = [&o](auto r) { o = r; }}); }},
  };
  for (auto& c : cases) {
    // A fresh app for each case, so no state from the first kind of request reaches the next.
    FakeApp fresh;
    fresh.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {10, 20, 30, 255})};
    std::optional<Result<std::string>> first, second;
    bool asked = false;
    fresh.platform.threads.while_sleeping = [&] {
      if (asked) return;
      // Set before the second request is made, so that a sleep during it cannot make a third.
      asked = true;
      c.second(fresh.app, second);
    };
    start_capture(fresh.app, CaptureRequest{.countdown_ms = 5000, .done = [&](auto r) { first = r; }});

    ASSERT_TRUE(first && second) << c.name;
    EXPECT_EQ(first->error(), "The screenshot was cancelled.") << c.name;
    EXPECT_EQ(second->error(), "Cancelled the screenshot that was counting down.") << c.name;
    EXPECT_FALSE(*fresh.app.shared.current_shot.with_locked([](CurrentShot& s) { return s.pictures != nullptr; }));
    EXPECT_FALSE(fresh.platform.countdown.visible) << c.name;
  }
}

TEST_F(CountdownTest, ARequestWhileBusyWithoutACountdownIsRefused) {
  // Busy with a capture but with no countdown running, so there is nothing to cancel and the
  // request is turned away.
  f.app.shared.busy = true;
  f.app.shared.busy_with = BusyWith::kCapture;
  std::optional<Result<std::string>> outcome;
  start_capture(f.app, CaptureRequest{.done = into(outcome)});
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error(), "Kelvo is busy with another screenshot.");
  EXPECT_FALSE(shot_stored());
}

TEST_F(CountdownTest, AFullSaveCountsDownToo) {
  std::optional<Result<std::string>> outcome;
  meanwhile(500, [&] { display.press_escape(); });
  start_full_save(f.app, FullSaveRequest{.countdown_ms = 2000, .done = into(outcome)});
  // Escape at 500 ms comes within the first second, so 1 is never shown.
  EXPECT_EQ(display.shown, (std::vector<uint32_t>{2}));
  ASSERT_TRUE(outcome && !*outcome);
  EXPECT_EQ(outcome->error(), "The screenshot was cancelled.");
  EXPECT_TRUE(f.platform.notifier.shown.empty());  // a cancel is no failure to announce
}

}  // namespace
}  // namespace kelvo
