/*
 * Runs capture_screens against a fake platform whose monitors are solid-coloured pictures, so a
 * painted cursor shows as pixels that differ from a known colour. A test sets the cursor setting,
 * fills the fake's screen list and places the pointer, then examines the returned pictures or the
 * error text. Together the checks pin down picture order, position, alpha, error forwarding and
 * the choice of monitor for the cursor.
 */
#include "capture/capture_screens.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_app.h"

namespace kelvo {
namespace {

Settings with_cursor(bool on) {
  Settings s;
  s.captureCursor = on;
  return s;
}

// True when the picture still is the facility's solid colour everywhere (alpha aside).
bool untouched(const ScreenPicture& p, std::array<uint8_t, 3> rgb) {
  // Alpha at i + 3 is skipped because capture_screens changes it to 255 while the fakes start with
  // other values.
  for (std::size_t i = 0; i < p.pixels.size(); i += 4)
    if (p.pixels[i] != rgb[0] || p.pixels[i + 1] != rgb[1] || p.pixels[i + 2] != rgb[2]) return false;
  return true;
}

// The pixel one below the arrow's tip is always border black.
bool tip_at(const ScreenPicture& p, uint32_t x, uint32_t y) {
  // The caller must make sure that y + 1 is still below the height, or this indexes past the last
  // row. For (99, 10) in a 100 wide picture the offset is (11 * 100 + 99) * 4 = 4796.
  const uint8_t* px = &p.pixels[(std::size_t(y + 1) * p.width + x) * 4];
  return px[0] == 0 && px[1] == 0 && px[2] == 0;
}

TEST(CaptureScreens, KeepsOrderAndPlacesAndForcesAlpha) {
  FakeApp f(with_cursor(false));
  // The source alphas 0 and 7 differ from 255, so the loop below can tell that alpha was really
  // overwritten.
  f.platform.screens.screens = {FakeScreenCapture::solid(-1920, 120, 64, 48, {10, 20, 30, 0}),
                                FakeScreenCapture::solid(0, 0, 32, 24, {40, 50, 60, 7}, 1.5f)};
  auto pictures = capture_screens(f.app);
  ASSERT_TRUE(pictures) << pictures.error();
  ASSERT_EQ(pictures->size(), 2u);
  const ScreenPicture& a = (*pictures)[0];
  EXPECT_EQ(std::tuple(a.x, a.y, a.width, a.height), std::tuple(-1920, 120, 64u, 48u));
  EXPECT_EQ((*pictures)[1].x, 0);
  for (const auto& p : *pictures) {
    ASSERT_EQ(p.pixels.size(), std::size_t(p.width) * p.height * 4);
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) ASSERT_EQ(p.pixels[i], 255);
  }
  EXPECT_TRUE(untouched(a, {10, 20, 30}));
  EXPECT_TRUE(untouched((*pictures)[1], {40, 50, 60}));
  EXPECT_EQ(f.platform.display.pointer_reads, 0) << "the pointer is not asked for with the cursor off";
}

TEST(CaptureScreens, FailuresPassTheFacilityTextOn) {
  FakeApp nothing;
  auto none = capture_screens(nothing.app);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "No monitor found.");

  FakeApp failing;
  failing.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 8, 8, {1, 2, 3, 255})};
  // A monitor is listed here, so this error cannot be mistaken for the empty-list one above.
  failing.platform.screens.error = "GetImage failed";
  auto pictures = capture_screens(failing.app);
  ASSERT_FALSE(pictures);
  EXPECT_EQ(pictures.error(), "GetImage failed");
}

// Two monitors side by side, the right one shorter: A (0,0) 100×80 and B (100,0) 50×40.
TEST(CaptureScreens, CursorGoesOnTheMonitorUnderThePointerOnly) {
  // The pointer is in desktop coordinates; cx and cy are the expected tip in the monitor's own
  // pixels. At 149.5 on B the tip is 149.5 - 100 = 49.5, cut to 49, and B's scale of 2 does not
  // change it.
  struct Case {
    double px, py;
    int monitor;  // -1: none
    uint32_t cx, cy;
  };
  const Case cases[] = {
      {0, 0, 0, 0, 0},          // left and top edges belong to the monitor
      {99.9, 10.7, 0, 99, 10},  // rounds toward zero
      {100, 0, 1, 0, 0},        // A's right edge is B's left edge
      {149.5, 38, 1, 49, 38},
      {150, 10, -1, 0, 0},     // right of B
      {120, 40, -1, 0, 0},     // B's bottom edge, beside A: on no monitor
      {50, 80, -1, 0, 0},      // A's bottom edge
      {-0.5, 5, -1, 0, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.px << "," << k.py);
    FakeApp f(with_cursor(true));
    f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 100, 80, {200, 0, 0, 0}),
                                  FakeScreenCapture::solid(100, 0, 50, 40, {0, 0, 200, 0}, 2.0f)};
    f.platform.display.pointer_at = PointerPosition{k.px, k.py};
    auto pictures = capture_screens(f.app);
    ASSERT_TRUE(pictures) << pictures.error();
    // A picture must be untouched exactly when the cursor belongs elsewhere; -1 makes both
    // expectations true.
    EXPECT_EQ(untouched((*pictures)[0], {200, 0, 0}), k.monitor != 0);
    EXPECT_EQ(untouched((*pictures)[1], {0, 0, 200}), k.monitor != 1);
    // Keeps tip_at inside the picture and skips -1 before it is used as an index. The lowest case
    // still passes: 38 + 1 = 39 is below B's height of 40.
    if (k.monitor >= 0 && k.cy + 1 < (*pictures)[k.monitor].height) {
      EXPECT_TRUE(tip_at((*pictures)[k.monitor], k.cx, k.cy));
    }
  }
}

TEST(CaptureScreens, UnreadablePointerMeansNoCursor) {
  FakeApp f(with_cursor(true));
  f.platform.screens.screens = {FakeScreenCapture::solid(0, 0, 40, 40, {5, 5, 5, 0})};
  f.platform.display.pointer_at.reset();
  auto pictures = capture_screens(f.app);
  ASSERT_TRUE(pictures) << pictures.error();
  EXPECT_TRUE(untouched((*pictures)[0], {5, 5, 5}));
  // The pointer was asked for, and its absence did not fail the capture.
  EXPECT_EQ(f.platform.display.pointer_reads, 1);
}

}  // namespace
}  // namespace kelvo
