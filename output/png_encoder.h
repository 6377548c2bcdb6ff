#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelvo {

// A PNG file (8-bit RGBA, no interlacing) of straight RGBA rows from the top, in memory.
// Tuned for speed over size: the Up filter on every row and a fast deflate level.
// Large pictures are compressed on two cores when the machine has cores to spare (zlib_stream).
Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// The same with the choice made by the caller: compressed in two parts on two threads, or in one.
Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                        bool in_two_parts);

}  // namespace kelvo
