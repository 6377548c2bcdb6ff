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

TEST(PinZoom, ThePointUnderThePointerStaysPut) {
  struct Case {
    int edge;
    double pointer;
    int old_size, new_size, want;
  };
  const Case cases[] = {
      {100, 0, 200, 220, 100},    // pointer on the edge: the edge stays
      {100, 200, 200, 220, 80},   // on the far edge: that one stays
      {100, 50, 200, 400, 50},    // doubled: a quarter in stays a quarter in
      {100, 100, 200, 20, 190},   // shrunk round the middle
      {-50, 30, 300, 330, -53},   // off the desktop's left
      {100, 10, 0, 20, 100},      // nothing to scale from
  };
  for (const Case& c : cases)
    EXPECT_EQ(zoom_edge(c.edge, c.pointer, c.old_size, c.new_size), c.want)
        << c.edge << " " << c.pointer << " " << c.old_size << "->" << c.new_size;
}

}  // namespace
}  // namespace kelvo
