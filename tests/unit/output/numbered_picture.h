#pragma once
// A test picture whose every pixel names itself, and the rows of any of its areas.
#include <cstdint>
#include <vector>

#include "platform/image.h"

namespace kelvo::testing_support {

// A w×h picture whose every pixel is (x, y, x + y, 255).
inline ScreenPicture numbered(uint32_t w, uint32_t h, int32_t left = 0) {
  ScreenPicture p;
  p.x = left;
  p.width = w;
  p.height = h;
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) p.pixels.insert(p.pixels.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
  return p;
}

inline std::vector<uint8_t> numbered_rows(uint32_t x0, uint32_t y0, uint32_t w, uint32_t h) {
  std::vector<uint8_t> out;
  for (uint32_t y = y0; y < y0 + h; ++y)
    for (uint32_t x = x0; x < x0 + w; ++x) out.insert(out.end(), {uint8_t(x), uint8_t(y), uint8_t(x + y), 255});
  return out;
}

}  // namespace kelvo::testing_support
