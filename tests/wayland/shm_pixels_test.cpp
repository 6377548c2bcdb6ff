#include "platform/wayland/shm_pixels.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace kelvo;

namespace {

// Pixels are named by one letter; in the frame each is an xRGB word whose red byte is the
// letter, so the picture's RGBA shows where each came from.
std::vector<uint8_t> xrgb_frame(const std::vector<std::string>& rows, uint32_t stride_pad = 0) {
  std::vector<uint8_t> bytes;
  for (const std::string& row : rows) {
    for (char c : row) bytes.insert(bytes.end(), {0x11, 0x22, uint8_t(c), 0x99});  // B, G, R, x
    bytes.insert(bytes.end(), stride_pad, 0xEE);
  }
  return bytes;
}

std::vector<std::string> letters(const ScreenPicture& p) {
  std::vector<std::string> rows(p.height);
  for (uint32_t y = 0; y < p.height; ++y)
    for (uint32_t x = 0; x < p.width; ++x) rows[y] += char(p.pixels[(y * p.width + x) * 4]);
  return rows;
}

// The user sees   a b c   on every output below; each frame is what a compositor writes
//                 d e f   for that output transform (rotations counter-clockwise).
struct TransformCase {
  int32_t transform;
  std::vector<std::string> frame;
};

const TransformCase kTransforms[] = {
    {0, {"abc", "def"}},       {1, {"cf", "be", "ad"}}, {2, {"fed", "cba"}},       {3, {"da", "eb", "fc"}},
    {4, {"cba", "fed"}},       {5, {"ad", "be", "cf"}}, {6, {"def", "abc"}},       {7, {"fc", "eb", "da"}},
};

}  // namespace

TEST(ShmPixels, UndoesEveryOutputTransformWithAndWithoutYInvert) {
  for (const auto& c : kTransforms) {
    for (bool y_invert : {false, true}) {
      std::vector<std::string> rows = c.frame;
      if (y_invert) std::reverse(rows.begin(), rows.end());
      const uint32_t pad = 8;  // rows longer than the pixels, as compositors may align them
      const auto bytes = xrgb_frame(rows, pad);
      const uint32_t width = uint32_t(rows[0].size()), height = uint32_t(rows.size());
      auto picture = shm_frame_to_rgba({bytes.data(), 1, width, height, width * 4 + pad, y_invert}, c.transform);
      ASSERT_TRUE(picture) << picture.error();
      EXPECT_EQ(letters(*picture), (std::vector<std::string>{"abc", "def"}))
          << "transform " << c.transform << (y_invert ? " y-inverted" : "");
    }
  }
}

TEST(ShmPixels, ReadsChannelOrderOfEachFormatAndSetsAlphaOpaque) {
  const std::vector<uint8_t> word = {0x10, 0x20, 0x30, 0x40};  // one pixel as stored in memory
  struct Case {
    uint32_t format;
    std::vector<uint8_t> rgba;
  } cases[] = {
      {0, {0x30, 0x20, 0x10, 255}},           // ARGB8888: B G R A in memory, alpha ignored
      {1, {0x30, 0x20, 0x10, 255}},           // XRGB8888
      {0x34324241, {0x10, 0x20, 0x30, 255}},  // ABGR8888: R G B A in memory
      {0x34324258, {0x10, 0x20, 0x30, 255}},  // XBGR8888
  };
  for (const auto& c : cases) {
    auto picture = shm_frame_to_rgba({word.data(), c.format, 1, 1, 4, false}, 0);
    ASSERT_TRUE(picture) << picture.error();
    EXPECT_EQ(picture->pixels, c.rgba) << std::hex << c.format;
  }
}

TEST(ShmPixels, RefusesWhatItCannotRead) {
  const std::vector<uint8_t> bytes(64, 0);
  auto ten_bit = shm_frame_to_rgba({bytes.data(), 0x30335258, 2, 2, 8, false}, 0);
  ASSERT_FALSE(ten_bit);
  EXPECT_EQ(ten_bit.error(), "The screen copy came in pixel format 0x30335258, which Kelvo cannot read.");
  EXPECT_FALSE(shm_frame_to_rgba({bytes.data(), 1, 4, 2, 8, false}, 0)) << "stride shorter than a row";
  EXPECT_FALSE(shm_frame_to_rgba({bytes.data(), 1, 2, 2, 8, false}, 8)) << "unknown transform";
}
