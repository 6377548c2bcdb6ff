#include "platform/gtk/frozen_picture.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

namespace kelvo::gtk {
namespace {

uint32_t word_at(cairo_surface_t* s, int x, int y) {
  uint32_t word;
  std::memcpy(&word, cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4, 4);
  return word & 0x00ffffffu;  // RGB24 leaves the top byte unused
}

TEST(FrozenPicture, ThePictureIsDarkenedAsThePageDarkensItInCairosChannelOrder) {
  // Two rows of three, so a row laid out at the wrong place shows too.
  ScreenPicture p{.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,  //
                             10, 128, 254, 255, 1, 2, 3, 255, 255, 255, 255, 255},
                  .width = 3,
                  .height = 2};
  auto surface = dimmed_surface(p);
  ASSERT_TRUE(surface);
  EXPECT_EQ(cairo_image_surface_get_format(surface.get()), CAIRO_FORMAT_RGB24);
  // Each colour c becomes round(c * 127 / 255): half-black (alpha 128) over it.
  const uint32_t expected[2][3] = {{0x7f0000, 0x007f00, 0x00007f}, {0x05407f, 0x000101, 0x7f7f7f}};
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) EXPECT_EQ(word_at(surface.get(), x, y), expected[y][x]) << x << "," << y;
}

TEST(FrozenPicture, ALargePictureDarkenedInTwoHalvesHasEveryRowInItsPlace) {
  // Large enough to be split between two threads; every pixel names its own row and column.
  ScreenPicture p{.width = 2048, .height = 1025};
  p.pixels.resize(std::size_t(p.width) * p.height * 4);
  auto colour = [](uint32_t x, uint32_t y) { return std::array<uint8_t, 3>{uint8_t(y), uint8_t(y >> 8), uint8_t(x)}; };
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      auto c = colour(x, y);
      std::memcpy(&p.pixels[(std::size_t(y) * p.width + x) * 4], c.data(), 3);
    }
  auto surface = dimmed_surface(p);
  ASSERT_TRUE(surface);
  auto dim = [](uint32_t c) { return (c * 254 + 255) / 510; };
  int wrong = 0;
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) {
      auto c = colour(x, y);
      wrong += word_at(surface.get(), int(x), int(y)) != (dim(c[0]) << 16 | dim(c[1]) << 8 | dim(c[2]));
    }
  EXPECT_EQ(wrong, 0);
}

TEST(FrozenPicture, APictureWithTooFewPixelsOrNoneIsRefused) {
  EXPECT_FALSE(dimmed_surface(ScreenPicture{.pixels = std::vector<uint8_t>(15), .width = 2, .height = 2}));
  EXPECT_FALSE(dimmed_surface(ScreenPicture{}));
}

}  // namespace
}  // namespace kelvo::gtk
