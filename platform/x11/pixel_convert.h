#pragma once
#include <cstddef>
#include <cstdint>

namespace kelvo {

// How a 32-bit X pixel holds its colours: the masks of the visual, in host byte order.
struct PixelLayout {
  uint32_t red_mask = 0x00ff0000;
  uint32_t green_mask = 0x0000ff00;
  uint32_t blue_mask = 0x000000ff;
};

// Converts `count` 32-bit pixels as the X server stores them (little-endian, host order)
// to straight RGBA bytes with alpha 255. `src` and `dst` may not overlap.
void x_pixels_to_rgba(const uint8_t* src, uint8_t* dst, std::size_t count, const PixelLayout& layout);

}  // namespace kelvo
