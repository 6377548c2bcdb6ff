/*
 * Fixed inputs and expected results pin down the zoom arithmetic, both the percentage after a
 * number of wheel notches and the pixel length of a side.
 */
#include "platform/pin_zoom.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(PinZoom, WheelNotchesStepByTenPercentWithinTenToFourHundred) {
  struct Case {
    int from, notches, to;
  };
  // 104 with one notch gives 110, not 114: a step lands on a multiple of ten.
  const Case cases[] = {{100, 1, 110}, {100, -3, 70}, {20, -1, 10}, {10, -1, 10}, {100, -50, 10},
                        {390, 1, 400}, {400, 1, 400}, {100, 1000, 400}, {100, 0, 100}, {104, 1, 110}};
  for (const Case& c : cases) EXPECT_EQ(zoom_after(c.from, c.notches), c.to) << c.from << " " << c.notches;
}

TEST(PinZoom, SidesRoundToTheNearestPixelAndNeverVanish) {
  EXPECT_EQ(zoomed_side(200, 110), 220u);
  EXPECT_EQ(zoomed_side(1920, 400), 7680u);
  EXPECT_EQ(zoomed_side(15, 10), 2u);  // 1.5 rounds up
  // 0.4 would round to 0, so the lower limit of one pixel applies.
  EXPECT_EQ(zoomed_side(4, 10), 1u);
}

}  // namespace
}  // namespace kelvo
