/*
 * Checks physical_origins, which turns monitors described by logical place, logical size and pixel
 * size into one pixel origin per monitor, in the order given. A table of layouts states the exact
 * origins expected, and the first test walks it row by row. The second test takes a logical size
 * that does not divide evenly and asks only for lower bounds. Both tests then pass every pair of
 * pictures through the same overlap check, using the origins returned.
 */
#include "platform/logical_layout.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvo {
namespace {

// One layout and its answer: expected[i] is the origin of monitors[i], so the two lists must have
// equal length and order. In the row of three, the middle monitor is 960 wide logically but 1920
// in pixels, so the third goes from logical 2880 to 1920 + 1920 = 3840.
struct Case {
  const char* what;
  std::vector<LogicalMonitor> monitors;
  std::vector<PhysicalOrigin> expected;
};

// {logical x, y, width, height, physical width, height}
const Case cases[] = {
    {"scale 1: logical is physical",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1280, 1024, 1280, 1024}},
     {{0, 0}, {1920, 0}}},
    {"scale 2 everywhere: the layout doubles",
     {{0, 0, 1920, 1080, 3840, 2160}, {1920, 0, 1920, 1080, 3840, 2160}},
     {{0, 0}, {3840, 0}}},
    {"scale 1 then scale 2: side by side, no band between",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 1024, 768, 2048, 1536}},
     {{0, 0}, {1920, 0}}},
    {"scale 2 then scale 1",
     {{0, 0, 1920, 1080, 3840, 2160}, {1920, 0, 1280, 1024, 1280, 1024}},
     {{0, 0}, {3840, 0}}},
    {"scale 1 and 1.5 stacked",
     {{0, 0, 1280, 720, 1920, 1080}, {0, 720, 1920, 1080, 1920, 1080}},
     {{0, 0}, {0, 1080}}},
    {"scale 1.25 beside scale 1",
     {{0, 0, 2048, 1152, 2560, 1440}, {2048, 0, 1920, 1080, 1920, 1080}},
     {{0, 0}, {2560, 0}}},
    {"negative places: left of and above the origin",
     {{-1920, 0, 1920, 1080, 1920, 1080}, {0, 0, 1280, 720, 2560, 1440}, {0, -1080, 1920, 1080, 1920, 1080}},
     {{-1920, 0}, {0, 0}, {0, -1080}}},
    {"scale 2 left of the origin, scale 1 at it",
     {{-960, 0, 960, 540, 1920, 1080}, {0, 0, 1920, 1080, 1920, 1080}},
     {{-1920, 0}, {0, 0}}},
    {"an output turned by 90 degrees: its sizes are the turned ones",
     {{0, 0, 1080, 1920, 1080, 1920}, {1080, 0, 1280, 720, 2560, 1440}},
     {{0, 0}, {1080, 0}}},
    {"a gap in the layout, one scale: the gap at that scale too",
     {{0, 0, 1000, 1000, 2000, 2000}, {1500, 0, 1000, 1000, 2000, 2000}},
     {{0, 0}, {3000, 0}}},
    {"a row of three, the middle one at scale 2 and lower",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 200, 960, 540, 1920, 1080}, {2880, 0, 1280, 1024, 1280, 1024}},
     {{0, 0}, {1920, 200}, {3840, 0}}},
    {"no monitor at the origin", {{100, 50, 800, 600, 800, 600}}, {{100, 50}}},
    {"below the scale 1 one, beside a taller scale 2 one: right under the first",
     {{0, 0, 1920, 1080, 1920, 1080}, {1920, 0, 512, 640, 1024, 1280}, {0, 1080, 100, 50, 200, 100}},
     {{0, 0}, {1920, 0}, {0, 1080}}},
    {"diagonal neighbours at mixed scales are kept apart",
     {{0, 0, 1920, 1080, 3840, 2160}, {1920, 1080, 1920, 1080, 1920, 1080}},
     {{0, 0}, {3840, 1080}}},
};

// The comparisons are strict, so pictures that merely share an edge do not overlap: one at 0 with
// width 1920 and one at 1920 give 1920 < 1920, which is false.
bool overlap(const LogicalMonitor& a, PhysicalOrigin pa, const LogicalMonitor& b, PhysicalOrigin pb) {
  // Widening the size first keeps the sum signed and in 64 bits, so an origin of -1920 plus a
  // width of 1920 gives 0.
  return pa.x < pb.x + int64_t(b.physical_width) && pb.x < pa.x + int64_t(a.physical_width) &&
         pa.y < pb.y + int64_t(b.physical_height) && pb.y < pa.y + int64_t(a.physical_height);
}

TEST(LogicalLayout, EachPictureKeepsItsSizeAndTouchingMonitorsStillTouch) {
  for (const Case& c : cases) {
    const auto got = physical_origins(c.monitors);
    // This has to stop the test, since the loop below indexes expected and monitors by positions
    // in got.
    ASSERT_EQ(got.size(), c.expected.size()) << c.what;
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].x, c.expected[i].x) << c.what << " #" << i;
      EXPECT_EQ(got[i].y, c.expected[i].y) << c.what << " #" << i;
      // Starting below i visits each pair once and never compares a picture with itself, which
      // would count as overlapping.
      for (std::size_t j = 0; j < i; ++j)
        EXPECT_FALSE(overlap(c.monitors[i], got[i], c.monitors[j], got[j])) << c.what << " #" << j << " #" << i;
    }
  }
}

// The two axes give slightly different ratios here: 1920/1281 and 1080/721. Scaling x by the
// height's ratio would put the right-hand monitor near 1918, inside the first picture.
TEST(LogicalLayout, RoundingNeverMakesPicturesOverlap) {
  // A fractional scale whose logical size the compositor rounded: the picture after it still
  // starts past its end.
  std::vector<LogicalMonitor> monitors{{0, 0, 1281, 721, 1920, 1080},
                                       {0, 721, 333, 200, 333, 200},
                                       {1281, 0, 1000, 1000, 1000, 1000}};
  const auto got = physical_origins(monitors);
  // Index 2 is the monitor to the right and index 1 the one below; a small gap from rounding is
  // accepted.
  EXPECT_GE(got[2].x, 1920);
  EXPECT_GE(got[1].y, 1080);
  // Also covers the second picture against the third, which the bounds above do not compare.
  for (std::size_t i = 0; i < monitors.size(); ++i)
    for (std::size_t j = 0; j < i; ++j) EXPECT_FALSE(overlap(monitors[i], got[i], monitors[j], got[j])) << j << " " << i;
}

}  // namespace
}  // namespace kelvo
