#include "platform/x11/pixel_convert.h"

#include <bit>
#include <cstring>

namespace kelvo {
namespace {

// The usual 24-bit visual (BGRX in memory): swap red and blue and set alpha, four pixels
// at a time with vector extensions (SSE2 on x86-64, NEON elsewhere, scalar otherwise).
void bgrx_to_rgba(const uint8_t* src, uint8_t* dst, std::size_t count) {
  using V = uint32_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(V) / 4;
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    V p;
    std::memcpy(&p, src + i * 4, sizeof p);
    V out = ((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16) | 0xff000000u;
    std::memcpy(dst + i * 4, &out, sizeof out);
  }
  for (; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, src + i * 4, 4);
    uint32_t out = ((p >> 16) & 0xff) | (p & 0xff00) | ((p & 0xff) << 16) | 0xff000000u;
    std::memcpy(dst + i * 4, &out, 4);
  }
}

// Any other 8-bit-per-channel layout: extract each channel by its mask.
uint8_t channel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const uint32_t bits = mask >> shift;
  const uint32_t value = (pixel & mask) >> shift;
  return bits >= 255 ? uint8_t(value >> (std::bit_width(bits) - 8)) : uint8_t(value * 255 / bits);
}

}  // namespace

void x_pixels_to_rgba(const uint8_t* src, uint8_t* dst, std::size_t count, const PixelLayout& layout) {
  static_assert(std::endian::native == std::endian::little, "X pixels are read in host order");
  if (layout.red_mask == 0x00ff0000 && layout.green_mask == 0x0000ff00 && layout.blue_mask == 0x000000ff) {
    bgrx_to_rgba(src, dst, count);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    uint32_t p;
    std::memcpy(&p, src + i * 4, 4);
    dst[i * 4 + 0] = channel(p, layout.red_mask);
    dst[i * 4 + 1] = channel(p, layout.green_mask);
    dst[i * 4 + 2] = channel(p, layout.blue_mask);
    dst[i * 4 + 3] = 255;
  }
}

}  // namespace kelvo
