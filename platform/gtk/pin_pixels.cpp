/*
 * Converts between packed RGBA bytes and premultiplied ARGB words, one pixel at a time; the word
 * side steps by its stride, so row padding is skipped.
 */
#include "platform/gtk/pin_pixels.h"

#include <algorithm>
#include <cstring>

namespace kelvo::gtk {

void rgba_to_premultiplied(const uint8_t* rgba, uint32_t width, uint32_t height, uint8_t* out, std::size_t stride) {
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* from = rgba + std::size_t(y) * width * 4;
    uint8_t* row = out + std::size_t(y) * stride;
    for (uint32_t x = 0; x < width; ++x, from += 4) {
      uint32_t a = from[3];
      // Adding 127 rounds to nearest: c = 200 with a = 128 gives 25727 / 255 = 100.
      auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
      uint32_t word = a << 24 | mul(from[0]) << 16 | mul(from[1]) << 8 | mul(from[2]);
      std::memcpy(row + std::size_t(x) * 4, &word, 4);
    }
  }
}

std::vector<uint8_t> premultiplied_to_rgba(const uint8_t* in, std::size_t stride, uint32_t width, uint32_t height) {
  std::vector<uint8_t> rgba(std::size_t(width) * height * 4);
  uint8_t* to = rgba.data();
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = in + std::size_t(y) * stride;
    for (uint32_t x = 0; x < width; ++x, to += 4) {
      uint32_t word;
      std::memcpy(&word, row + std::size_t(x) * 4, 4);
      uint32_t a = word >> 24;
      // The 100 from above comes back as 25564 / 128 = 199. Alpha 0 has no colour left and gives
      // 0; the cap holds words whose colour exceeds their alpha.
      auto div = [a](uint32_t c) { return a ? uint8_t(std::min<uint32_t>(255, (c * 255 + a / 2) / a)) : uint8_t(0); };
      to[0] = div(word >> 16 & 0xff);
      to[1] = div(word >> 8 & 0xff);
      to[2] = div(word & 0xff);
      to[3] = uint8_t(a);
    }
  }
  return rgba;
}

}  // namespace kelvo::gtk
