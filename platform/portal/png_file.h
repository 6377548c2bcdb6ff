#pragma once
// Reading a PNG that another program wrote for us, and removing it at once.
#include <cstdint>
#include <string>
#include <vector>

#include "base/result.h"

namespace kelvo {

struct RgbaImage {
  std::vector<uint8_t> pixels;  // straight RGBA, rows from the top
  uint32_t width = 0;
  uint32_t height = 0;
};

// Reads the file into memory and deletes it before anything else can fail, then decodes it.
Result<RgbaImage> take_png_file(const std::string& path);

}  // namespace kelvo
