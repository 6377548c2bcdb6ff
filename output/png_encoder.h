#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelvo {

// A PNG file (8-bit RGBA, no interlacing) of straight RGBA rows from the top, in memory.
// Tuned for speed over size: the Up filter on every row and a fast deflate level.
// Large pictures are compressed on two cores when a second core may be used (png_in_two_parts).
Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height);

// The same with the choice made by the caller: compressed in two parts on two threads, or in one.
Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                        bool in_two_parts);

// The same for a picture the caller gives up: its rows are filtered in place, so no second
// buffer of the picture's size is needed (fresh memory costs a page fault every few KiB, and
// far more when the machine has idled and handed its free memory back). The picture grows by
// one byte a row: it is not copied when its capacity leaves room for that (capture does).
Result<std::vector<uint8_t>> encode_png_in_place(std::vector<uint8_t>&& rgba, uint32_t width, uint32_t height);
Result<std::vector<uint8_t>> encode_png_in_place(std::vector<uint8_t>&& rgba, uint32_t width, uint32_t height,
                                                 bool in_two_parts);

// The same in memory the caller lends: the rows first, then at least one spare byte a row.
// Its contents are used up.
Result<std::vector<uint8_t>> encode_png_in_place(std::span<uint8_t> buffer, uint32_t width, uint32_t height);

}  // namespace kelvo
