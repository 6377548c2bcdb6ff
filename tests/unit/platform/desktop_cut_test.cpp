#include "platform/desktop_cut.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

// A desktop picture whose every pixel holds its own place: red = x, green = y.
std::vector<uint8_t> numbered(uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgba(size_t{width} * height * 4);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint8_t* p = &rgba[(size_t{y} * width + x) * 4];
      p[0] = uint8_t(x), p[1] = uint8_t(y), p[2] = 0, p[3] = 255;
    }
  return rgba;
}

TEST(CutIntoMonitors, MonitorsLeftOfAndAboveTheOriginArePlacedFromTheBoxCorner) {
  // The primary at (0,0) and a second monitor above-left of it at negative coordinates.
  std::vector<MonitorInfo> monitors = {{{0, 0, 8, 4}, 1, "a"}, {{-4, -2, 4, 2}, 1, "b"}};
  auto out = cut_into_monitors(numbered(12, 6), 12, 6, monitors);
  ASSERT_TRUE(out) << out.error();
  ASSERT_EQ(out->size(), 2u);
  const ScreenPicture& a = (*out)[0].picture;
  EXPECT_EQ(a.pixels[0], 4);  // desktop (0,0) is image column 4, row 2
  EXPECT_EQ(a.pixels[1], 2);
  const ScreenPicture& b = (*out)[1].picture;
  EXPECT_EQ(b.x, -4);
  EXPECT_EQ(b.pixels[(1 * 4 + 3) * 4], 3);  // its last pixel: image (3,1)
  EXPECT_EQ(b.pixels[(1 * 4 + 3) * 4 + 1], 1);
}

TEST(CutIntoMonitors, AnImageAtHalfTheScaleIsSampledToTheMonitorsSize) {
  std::vector<MonitorInfo> monitors = {{{0, 0, 8, 4}, 2, "a"}};
  auto out = cut_into_monitors(numbered(4, 2), 4, 2, monitors);
  ASSERT_TRUE(out) << out.error();
  const ScreenPicture& a = (*out)[0].picture;
  ASSERT_EQ(a.pixels.size(), 8u * 4 * 4);
  EXPECT_EQ(a.pixels[(3 * 8 + 7) * 4], 3);  // bottom-right comes from the image's bottom-right
  EXPECT_EQ(a.pixels[(3 * 8 + 7) * 4 + 1], 1);
  EXPECT_EQ(a.pixels[(0 * 8 + 1) * 4], 0);
}

TEST(CutIntoMonitors, NoMonitorsOrAShortImageFail) {
  EXPECT_FALSE(cut_into_monitors(numbered(4, 2), 4, 2, {}));
  EXPECT_FALSE(cut_into_monitors(std::vector<uint8_t>(10), 4, 2, {{{0, 0, 4, 2}, 1, "a"}}));
}

}  // namespace
}  // namespace kelvo
