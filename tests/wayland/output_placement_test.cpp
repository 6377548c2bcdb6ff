/*
 * Checks how place_outputs turns outputs in a logical layout into positions in physical pixels,
 * each with its scale. Every table row is one whole layout, since an output's place can depend on
 * its neighbours. Results are compared by index, so they must keep the order of the input.
 */
#include "platform/wayland/output_placement.h"

#include <gtest/gtest.h>

using namespace kelvo;

TEST(OutputPlacement, MapsLogicalLayoutToPhysicalPixels) {
  struct Case {
    const char* what;
    std::vector<OutputLayout> outputs;
    // In the fractional row 1920 / 1280 gives 1.5, so the lower output moves from 720 to 1080,
    // although its wl_output scale says 2.
    std::vector<OutputPlacement> expected;
  } cases[] = {
      {"scale 1: logical is physical",
       {{0, 0, 1920, 1080, 1920, 1080, 1}, {1920, 0, 1280, 1024, 1280, 1024, 1}},
       {{0, 0, 1}, {1920, 0, 1}}},
      {"scale 2 everywhere: the layout doubles and tiles",
       {{0, 0, 1920, 1080, 3840, 2160, 2}, {1920, 0, 1920, 1080, 3840, 2160, 2}},
       {{0, 0, 2}, {3840, 0, 2}}},
      {"mixed: side by side in the layout, side by side in the picture",
       {{0, 0, 1280, 1024, 1280, 1024, 1}, {1280, 0, 1920, 1080, 3840, 2160, 2}},
       {{0, 0, 1}, {1280, 0, 2}}},
      {"fractional: the scale comes from the sizes, not wl_output's rounded integer",
       {{0, 0, 1280, 720, 1920, 1080, 2}, {0, 720, 1280, 720, 1920, 1080, 2}},
       {{0, 0, 1.5f}, {0, 1080, 1.5f}}},
      {"no logical size: wl_output's scale",
       {{0, 0, 0, 0, 2560, 1440, 2}},
       {{0, 0, 2}}},
  };
  for (const auto& c : cases) {
    const auto placed = place_outputs(c.outputs);
    // Stops before the loop could index past the end of the expected list.
    ASSERT_EQ(placed.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < placed.size(); ++i) {
      EXPECT_EQ(placed[i].x, c.expected[i].x) << c.what << " #" << i;
      EXPECT_EQ(placed[i].y, c.expected[i].y) << c.what << " #" << i;
      EXPECT_FLOAT_EQ(placed[i].scale, c.expected[i].scale) << c.what << " #" << i;
    }
  }
}
