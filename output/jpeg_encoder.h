#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelvo {

// The quality the encoder uses for a settings value: 0 counts as 1, above 100 as 100.
int jpeg_quality(int setting);

// A baseline JPEG file of straight RGBA rows from the top, in memory; alpha is dropped
// (pictures are opaque). `quality` is taken through jpeg_quality.
Result<std::vector<uint8_t>> encode_jpeg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, int quality);

}  // namespace kelvo
