/*
 * Exercises the commands that editor windows call, where the caller's label picks the picture:
 * overlay-1 means index 1 of the current shot. start_capture opens a shot, shot_info and
 * shot_pixels read from it, overlay_ready puts the calling window over its monitor, and end_shot
 * drops the pictures. remember_selection stores a selection that outlives the shot and is offered
 * again only if the settings ask for it. Errors come back as values, so the tests compare their
 * texts, while the fake window shell records its operations in order.
 */
#include "capture/shot_commands.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "capture/shot.h"
#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

// Two monitors side by side: 4×2 at (0, 0) and 3×3 at (4, -1).
struct ShotCommandsTest : ::testing::Test {
  // The parameter lets a derived fixture choose settings; plain tests use the defaults.
  explicit ShotCommandsTest(Settings settings = {}) : f(settings) {
    // The monitors differ in size, colour and position, one of them with a negative y, so a
    // mixed-up index or a lost offset is noticed.
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 4, 2, {10, 20, 30, 255}),
                                  FakeScreenCapture::solid(4, -1, 3, 3, {1, 2, 3, 255})};
  }
  FakeWindowShell& windows() { return f.platform.windows; }
  // Throwing inside the guarded section poisons the lock, so later users get an error instead of
  // the data. The exception is caught here to let the test go on.
  static void poison(auto& guarded) {
    try {
      (void)guarded.with_locked([](auto&) { throw std::runtime_error("boom"); });
    } catch (const std::runtime_error&) {
    }
  }
  FakeApp f;
};

// Besides foreign windows these are near misses: the bare prefix, a sign without digits, a
// negative index and a letter.
const char* const kNotEditors[] = {"main", "about", "overlay-", "overlay-+", "overlay--1", "overlay-x"};

TEST_F(ShotCommandsTest, OnlyEditorWindowsMayAsk) {
  // A shot is open, so the refusals below come from the label and not from a missing picture.
  start_capture(f.app, 0);
  for (const char* label : kNotEditors) {
    SCOPED_TRACE(label);
    EXPECT_EQ(shot_info(f.app, label).error(), "Not an editor window.");
    EXPECT_EQ(shot_pixels(f.app, label).error(), "Not an editor window.");
    EXPECT_EQ(overlay_ready(f.app, label).error(), "Not an editor window.");
    EXPECT_EQ(remember_selection(f.app, label, 1).error(), "Not an editor window.");
  }
  // A plus sign before the digits is accepted: this label reads as index 1, the picture that is 3
  // wide.
  EXPECT_EQ(shot_info(f.app, "overlay-+1")->at("width"), 3);
}

TEST_F(ShotCommandsTest, ShotInfoDescribesTheCallersPicture) {
  // Without a picture shot_info answers null and not an error, unlike shot_pixels.
  EXPECT_EQ(*shot_info(f.app, "overlay-0"), nullptr);
  start_capture(f.app, 0);
  // The page reads the fields in this order on the wire.
  EXPECT_EQ(shot_info(f.app, "overlay-1")->dump(),
            R"({"id":1,"width":3,"height":3,"previous":null,)"
            R"("windows":[],"windowsError":null,"selectWindow":false,"pointer":null})");
  EXPECT_EQ(*shot_info(f.app, "overlay-2"), nullptr);  // a monitor that is gone
  end_shot(f.app);
  EXPECT_EQ(*shot_info(f.app, "overlay-0"), nullptr);
}

struct KeepSelectionTest : ShotCommandsTest {
  // Static because it runs before the base class, and so this object, is constructed.
  static Settings keep() {
    Settings s;
    s.keepSelection = true;
    return s;
  }
  KeepSelectionTest() : ShotCommandsTest(keep()) {}
};

TEST_F(KeepSelectionTest, PreviousSelectionGoesBackToTheSameMonitorOnly) {
  nlohmann::json sel = {{"shape", "rect"}, {"x", 1}, {"y", 0}, {"w", 2}, {"h", 1}};
  start_capture(f.app, 0);
  ASSERT_TRUE(remember_selection(f.app, "overlay-1", sel));
  end_shot(f.app);  // ending the shot keeps it
  start_capture(f.app, 0);
  EXPECT_EQ(shot_info(f.app, "overlay-1")->at("previous"), sel);
  EXPECT_EQ(shot_info(f.app, "overlay-0")->at("previous"), nullptr);
  // Id 2 shows that the selection came back in a new shot, not in the one where it was made.
  EXPECT_EQ(shot_info(f.app, "overlay-1")->at("id"), 2);

  nlohmann::json later = {{"shape", "points"}, {"points", {{{"x", 0}, {"y", 0}}, {{"x", 3.5}, {"y", 1}}}}};
  // There is a single slot for all monitors, so storing one for monitor 0 displaces the one of
  // monitor 1.
  ASSERT_TRUE(remember_selection(f.app, "overlay-0", later));
  EXPECT_EQ(shot_info(f.app, "overlay-1")->at("previous"), nullptr);
  EXPECT_EQ(shot_info(f.app, "overlay-0")->at("previous"), later);
}

// Whatever was kept before the command table checked selections, shot_info hands back only a
// selection record: a value 100,000 levels deep, copied or written, overflows the stack.
TEST_F(KeepSelectionTest, AKeptValueOfAnyOtherShapeIsNeverHandedBack) {
  nlohmann::json deep = 0;
  for (int i = 0; i < 100'000; ++i) {
    nlohmann::json outer = nlohmann::json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  start_capture(f.app, 0);
  // Writes straight into the shared state, bypassing remember_selection, and moves the value
  // because a copy would recurse through every level.
  ASSERT_TRUE(f.app.shared.last_selection.with_locked(
      [&](std::optional<LastSelection>& last) { last = LastSelection{0, std::move(deep)}; }));
  auto info = shot_info(f.app, "overlay-0");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->at("id"), 1);
  EXPECT_EQ(info->at("previous"), nullptr);
  // The extra field z makes this an invalid record, yet storing it succeeds; the filter sits in
  // shot_info, when the value is read back.
  ASSERT_TRUE(remember_selection(f.app, "overlay-0", {{"shape", "rect"}, {"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}, {"z", 1}}));
  EXPECT_EQ(shot_info(f.app, "overlay-0")->at("previous"), nullptr);
}

TEST_F(ShotCommandsTest, PreviousSelectionIsWithheldWhenNotKept) {
  start_capture(f.app, 0);
  ASSERT_TRUE(remember_selection(f.app, "overlay-0", {{"shape", "full"}, {"x", 0}, {"y", 0}, {"w", 4}, {"h", 2}}));
  EXPECT_EQ(shot_info(f.app, "overlay-0")->at("previous"), nullptr);
  // The selection was still remembered.
  auto kept = f.app.shared.last_selection.with_locked([](std::optional<LastSelection>& l) { return l; });
  // Two layers: kept holds the result of taking the lock, and inside it is the optional selection.
  ASSERT_TRUE(kept->has_value());
  EXPECT_EQ((*kept)->index, 0u);
}

TEST_F(KeepSelectionTest, PoisonedLocksAreReported) {
  start_capture(f.app, 0);
  // The locks are poisoned one after the other, so the first two errors can only come from
  // last_selection.
  poison(f.app.shared.last_selection);
  EXPECT_EQ(shot_info(f.app, "overlay-0").error(), "poisoned lock: another task failed inside");
  EXPECT_EQ(remember_selection(f.app, "overlay-0", 1).error(), "poisoned lock: another task failed inside");
  poison(f.app.shared.current_shot);
  EXPECT_EQ(shot_pixels(f.app, "overlay-0").error(), "poisoned lock: another task failed inside");
}

TEST_F(ShotCommandsTest, ShotPixelsHandsOutTheCallersPictureWhichOutlivesTheShot) {
  EXPECT_EQ(shot_pixels(f.app, "overlay-0").error(), "The screenshot is gone.");
  start_capture(f.app, 0);
  auto pixels = shot_pixels(f.app, "overlay-1");
  ASSERT_TRUE(pixels);
  // Reads through pixels on each call, so the last check looks at the same handed-out picture
  // after its shot has been replaced.
  auto first_pixel = [&] { return std::vector<uint8_t>(pixels->data().begin(), pixels->data().begin() + 4); };
  ASSERT_EQ(pixels->data().size(), 3u * 3 * 4);
  EXPECT_EQ(first_pixel(), (std::vector<uint8_t>{1, 2, 3, 255}));
  EXPECT_EQ(shot_pixels(f.app, "overlay-2").error(), "The screenshot is gone.");
  end_shot(f.app);
  start_capture(f.app, 0);  // a newer shot replaces the pictures; the handed-out one stays whole
  EXPECT_EQ(shot_pixels(f.app, "overlay-7").error(), "The screenshot is gone.");
  end_shot(f.app);
  EXPECT_EQ(shot_pixels(f.app, "overlay-1").error(), "The screenshot is gone.");
  ASSERT_EQ(pixels->data().size(), 36u);
  EXPECT_EQ(first_pixel(), (std::vector<uint8_t>{1, 2, 3, 255}));
}

TEST_F(ShotCommandsTest, OverlayReadyCoversTheMonitorAndFocusesTheOneUnderThePointer) {
  start_capture(f.app, 0);
  // Monitor 1 covers x from 4 up to 7 and y from -1 up to 2, so this point lies on it.
  f.platform.display.pointer_at = PointerPosition{5, 1.5};
  // start_capture already works on the windows; clearing leaves just what overlay_ready does.
  windows().operations.clear();
  ASSERT_TRUE(overlay_ready(f.app, "overlay-1"));
  ASSERT_TRUE(overlay_ready(f.app, "overlay-0"));
  // The order matters here: fullscreen is left before the bounds are set, and entered again once
  // the window is shown. overlay-0 asks last but gets no focus, since the pointer is on the other
  // monitor.
  EXPECT_EQ(windows().operations,
            (std::vector<std::string>{"unfullscreen overlay-1", "bounds overlay-1", "show overlay-1",
                                      "fullscreen overlay-1", "focus overlay-1", "unfullscreen overlay-0",
                                      "bounds overlay-0", "show overlay-0", "fullscreen overlay-0"}));
  const Rect& r = windows().window("overlay-1").bounds;
  EXPECT_EQ((std::tuple{r.x, r.y, r.width, r.height}), (std::tuple{4, -1, 3u, 3u}));
  EXPECT_TRUE(windows().window("overlay-1").visible);
  EXPECT_TRUE(windows().window("overlay-1").fullscreen);
}

TEST_F(ShotCommandsTest, FocusNeedsThePointerInsideTheRectangle) {
  struct Case {
    std::optional<PointerPosition> pointer;
    int focused;
  };
  // Monitor 1 spans x 4..6, y -1..1 (right and bottom edges excluded).
  const Case cases[] = {{PointerPosition{4, -1}, 1}, {PointerPosition{6.9, 1.9}, 1}, {PointerPosition{7, 0}, 0},
                        {PointerPosition{5, 2}, 0},  {PointerPosition{3.9, 0}, 0},   {std::nullopt, 0}};
  for (const Case& c : cases) {
    // A fresh app for each case, because focus_count adds up. It spans both the capture and
    // overlay_ready, so 1 means that focus was given once in total.
    FakeApp g;
    g.platform.screens.screens = f.platform.screens.screens;
    g.platform.display.pointer_at = c.pointer;
    start_capture(g.app, 0);
    ASSERT_TRUE(overlay_ready(g.app, "overlay-1"));
    EXPECT_EQ(g.platform.windows.window("overlay-1").focus_count, c.focused)
        << (c.pointer ? std::to_string(c.pointer->x) + "," + std::to_string(c.pointer->y) : "no pointer");
    // Being shown does not depend on getting the focus.
    EXPECT_TRUE(g.platform.windows.window("overlay-1").visible);
  }
}

TEST_F(ShotCommandsTest, WithoutAPointerTheKeyboardGoesToTheMonitorTheDesktopSaysTheUserIsOn) {
  f.platform.display.pointer_at = std::nullopt;
  // Same position and size as the second fake monitor, which is how overlay-1 can be recognised as
  // the one to focus.
  f.platform.display.current = MonitorInfo{{4, -1, 3, 3}, 1, "right"};
  start_capture(f.app, 0);
  ASSERT_TRUE(overlay_ready(f.app, "overlay-0"));
  ASSERT_TRUE(overlay_ready(f.app, "overlay-1"));
  EXPECT_EQ(windows().window("overlay-0").focus_count, 0);
  EXPECT_EQ(windows().window("overlay-1").focus_count, 1);
}

TEST_F(ShotCommandsTest, OverlayReadyWithoutPictureLeavesTheWindowHidden) {
  start_capture(f.app, 0);
  // Indexing the map creates a hidden window for a third monitor, for which the shot has no
  // picture.
  windows().windows["overlay-2"];
  ASSERT_TRUE(overlay_ready(f.app, "overlay-2"));
  end_shot(f.app);
  // A page may report ready after its shot has ended. The call succeeds but must not bring the
  // hidden window back.
  ASSERT_TRUE(overlay_ready(f.app, "overlay-0"));
  EXPECT_FALSE(windows().window("overlay-2").visible);
  EXPECT_FALSE(windows().window("overlay-0").visible);
}

}  // namespace
}  // namespace kelvo
