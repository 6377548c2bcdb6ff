#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <random>

#include <libdeflate.h>
#include <turbojpeg.h>

#include "output/jpeg_bands.h"
#include "output/jpeg_encoder.h"
#include "output/png_encoder.h"
#include "output/spare_cores.h"
#include "output/zlib_stream.h"
#include "tests/unit/output/decoded_picture.h"

namespace kelvo {
namespace {

using testing_support::decode_picture;
using testing_support::jpeg_first_quantizer;

std::vector<uint8_t> noise(uint32_t w, uint32_t h, uint32_t seed) {
  std::mt19937 rng(seed);
  std::vector<uint8_t> px(std::size_t(w) * h * 4);
  for (auto& b : px) b = uint8_t(rng());
  return px;
}

// Smooth colour ramps with a few hard edges, roughly what a desktop looks like to JPEG.
std::vector<uint8_t> ramps(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(std::size_t(w) * h * 4);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &px[(std::size_t(y) * w + x) * 4];
      p[0] = uint8_t(x * 255 / w);
      p[1] = uint8_t(y * 255 / h);
      p[2] = (x / 16 + y / 16) % 2 ? 200 : 40;
      p[3] = 255;
    }
  return px;
}

TEST(PngEncoder, DecodesBackToTheExactPixels) {
  // Noise defeats any filter; odd sizes catch row and stride slips; alpha varies freely. From
  // 300x301 on, two parts are cut between rows; a column one pixel wide has rows shorter than
  // the shift of working in place (each row moves one byte further than the one above).
  for (auto [w, h] : {std::pair{1u, 1u}, {3u, 2u}, {257u, 13u}, {64u, 64u}, {300u, 301u}, {1u, 70000u}, {1024u, 700u}}) {
    const auto pixels = noise(w, h, w * 31 + h);
    for (bool two_parts : {false, true})
      for (bool in_place : {false, true}) {
        SCOPED_TRACE(testing::Message() << w << "x" << h << (two_parts ? " in two parts" : " in one")
                                        << (in_place ? ", in place" : ""));
        auto file = in_place ? encode_png_in_place(std::vector<uint8_t>(pixels), w, h, two_parts)
                             : encode_png(pixels, w, h, two_parts);
        ASSERT_TRUE(file) << file.error();
        auto decoded = decode_picture(*file);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->width, w);
        EXPECT_EQ(decoded->height, h);
        EXPECT_TRUE(decoded->has_alpha);
        EXPECT_TRUE(decoded->rgba == pixels);
      }
  }
}

TEST(PngEncoder, InPlaceMakesTheSameFileWithRoomOrWithout) {
  // Capture reserves one byte a row; the rows are then filtered where they are, and with room
  // or without, the file is the same.
  const uint32_t w = 700, h = 500;
  const auto pixels = ramps(w, h);
  std::vector<uint8_t> roomy;
  roomy.reserve(pixels.size() + h);
  roomy = pixels;
  auto from_roomy = encode_png_in_place(std::move(roomy), w, h, true);
  auto from_span = encode_png(pixels, w, h, true);
  ASSERT_TRUE(from_roomy);
  ASSERT_TRUE(from_span);
  EXPECT_TRUE(*from_roomy == *from_span);
  EXPECT_EQ(encode_png_in_place(std::vector<uint8_t>(10), 2, 2).error(), "The picture is incomplete.");
}

TEST(PngEncoder, TwoPartsOnlyForBigPicturesWithASecondCore) {
  struct Case {
    std::size_t bytes;
    unsigned cores;
    bool two_parts;
  };
  const std::size_t four_k = (3840 * 4 + 1) * 2160;
  for (const Case& k : {Case{four_k, 2, true}, Case{four_k, 16, true}, Case{four_k, 1, false}, Case{four_k, 0, false},
                        Case{(256 << 10) - 1, 2, false}, Case{256 << 10, 2, true},
                        Case{std::size_t(1) << 32, 8, false}}) {
    SCOPED_TRACE(testing::Message() << k.bytes << " bytes, " << k.cores << " cores");
    EXPECT_EQ(png_in_two_parts(k.bytes, k.cores), k.two_parts);
  }
  EXPECT_GE(usable_cores(), 1u);
}

// Large data may be compressed in two parts (zlib, then libdeflate) that must join into one
// stream with one checksum; small data always goes in one part.
TEST(ZlibStream, InflatesBackToTheInputEitherWay) {
  auto data = ramps(700, 300);
  const auto grain = noise(700, 100, 9);
  data.insert(data.end(), grain.begin(), grain.end());
  for (std::size_t size : {std::size_t(1000), data.size()}) {
    for (bool two_parts : {false, true}) {
      SCOPED_TRACE(testing::Message() << size << (two_parts ? " in two parts" : " in one"));
      auto stream = zlib_stream(std::span<const uint8_t>(data).first(size), two_parts);
      ASSERT_TRUE(stream) << stream.error();
      std::vector<uint8_t> back(size);
      std::size_t actual = 0;
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      const auto rc = libdeflate_zlib_decompress(d, stream->data(), stream->size(), back.data(), back.size(), &actual);
      libdeflate_free_decompressor(d);
      ASSERT_EQ(rc, LIBDEFLATE_SUCCESS);
      EXPECT_EQ(actual, size);
      EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin()));
    }
  }
}

// Parts written by the caller: every unit exactly once, the last part wholly before the first
// starts (a writer working in place relies on it), and the stream holds what was written.
TEST(ZlibStream, WritesEachPartBeforeCompressingIt) {
  const std::size_t unit = 1001;
  for (std::size_t units : {std::size_t(3), std::size_t(700)}) {
    for (bool two_parts : {false, true}) {
      SCOPED_TRACE(testing::Message() << units << " units" << (two_parts ? " in two parts" : " in one"));
      const auto source = noise(unit, units, 5);
      std::vector<uint8_t> buffer(units * unit, 0);
      std::mutex mutex;
      std::vector<std::pair<std::size_t, std::size_t>> calls;
      auto stream = zlib_stream(buffer, unit, two_parts, [&](std::size_t first, std::size_t end) {
        std::memcpy(buffer.data() + first * unit, source.data() + first * unit, (end - first) * unit);
        std::lock_guard lock(mutex);
        calls.emplace_back(first, end);
      });
      ASSERT_TRUE(stream) << stream.error();
      const bool split = two_parts && units * unit >= (256u << 10);
      ASSERT_EQ(calls.size(), split ? 2u : 1u);
      EXPECT_EQ(calls[0].second, units);
      EXPECT_EQ(calls.back().first, 0u);
      if (split) {
        EXPECT_EQ(calls[1].second, calls[0].first);
      }

      std::vector<uint8_t> back(buffer.size());
      std::size_t actual = 0;
      libdeflate_decompressor* d = libdeflate_alloc_decompressor();
      const auto rc = libdeflate_zlib_decompress(d, stream->data(), stream->size(), back.data(), back.size(), &actual);
      libdeflate_free_decompressor(d);
      ASSERT_EQ(rc, LIBDEFLATE_SUCCESS);
      EXPECT_EQ(actual, back.size());
      EXPECT_TRUE(std::equal(back.begin(), back.end(), source.begin()));
    }
  }
}

TEST(PngEncoder, RefusesPicturesItCannotDescribe) {
  std::vector<uint8_t> px(4 * 4 * 4 - 1);
  EXPECT_EQ(encode_png(px, 4, 4).error(), "The picture is incomplete.");
  EXPECT_EQ(encode_png(px, 0, 4).error(), "The picture is empty.");
  EXPECT_EQ(encode_png(px, 0x80000000u, 1).error(), "The picture is too large for PNG.");
}

TEST(JpegEncoder, HonoursQualityAndDropsAlpha) {
  const uint32_t w = 96, h = 64;
  auto pixels = ramps(w, h);
  for (std::size_t i = 3; i < pixels.size(); i += 4) pixels[i] = 0;  // alpha must not matter
  struct Case {
    int quality;
    int first_quantizer;  // the standard luminance table scaled for that quality
  };
  for (const Case& k : {Case{0, 255}, Case{1, 255}, Case{50, 16}, Case{90, 3}, Case{100, 1}, Case{250, 1}}) {
    SCOPED_TRACE(k.quality);
    auto file = encode_jpeg(pixels, w, h, k.quality);
    ASSERT_TRUE(file) << file.error();
    EXPECT_EQ(jpeg_first_quantizer(*file), k.first_quantizer);
    auto decoded = decode_picture(*file);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(std::pair(decoded->width, decoded->height), std::pair(w, h));
    EXPECT_FALSE(decoded->has_alpha);
  }
  EXPECT_EQ(encode_jpeg(pixels, w, h, 0), encode_jpeg(pixels, w, h, 1));

  // At quality 90 the picture comes back close to the original.
  auto decoded = decode_picture(*encode_jpeg(pixels, w, h, 90));
  double error = 0;
  for (std::size_t i = 0; i < pixels.size(); i += 4)
    for (int c = 0; c < 3; ++c) error += std::abs(int(decoded->rgba[i + c]) - int(pixels[i + c]));
  EXPECT_LT(error / (w * h * 3), 4.0);
}

// Two bands joined at restart markers (large pictures, cores to spare): the file must decode
// to exactly what the one-piece encoder's file decodes to, at heights that do and do not
// split on a whole MCU row.
TEST(JpegEncoder, BandsDecodeLikeOnePiece) {
  for (auto [w, h] : {std::pair{1000u, 700u}, {333u, 1030u}, {64u, 300u}}) {
    SCOPED_TRACE(testing::Message() << w << "x" << h);
    const auto pixels = ramps(w, h);
    auto banded = jpeg_in_two_bands(pixels, w, h, 85);
    ASSERT_TRUE(banded);
    std::vector<uint8_t> whole;
    tjhandle handle = tjInitCompress();
    unsigned char* data = nullptr;
    unsigned long size = 0;
    ASSERT_EQ(tjCompress2(handle, pixels.data(), int(w), int(w) * 4, int(h), TJPF_RGBX, &data, &size, TJSAMP_420, 85,
                          TJFLAG_ACCURATEDCT),
              0);
    whole.assign(data, data + size);
    tjFree(data);
    tjDestroy(handle);
    auto a = decode_picture(*banded), b = decode_picture(whole);
    ASSERT_TRUE(a);
    ASSERT_TRUE(b);
    EXPECT_EQ(std::pair(a->width, a->height), std::pair(w, h));
    EXPECT_TRUE(a->rgba == b->rgba);
  }
}

TEST(JpegEncoder, RefusesPicturesItCannotDescribe) {
  std::vector<uint8_t> px(8 * 8 * 4 - 4);
  EXPECT_EQ(encode_jpeg(px, 8, 8, 90).error(), "The picture is incomplete.");
  EXPECT_EQ(encode_jpeg(px, 8, 0, 90).error(), "The picture is empty.");
  EXPECT_EQ(encode_jpeg(px, 70000, 1, 90).error(), "The picture is too large for JPEG.");
}

}  // namespace
}  // namespace kelvo
