#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelvo {

// A zlib stream (RFC 1950) of `data` at the fastest level, as PNG's picture data needs.
// Large inputs are compressed in two parts on two cores and joined into one valid stream
// when a second core may be used (png_in_two_parts).
Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data);

// The same with the choice made by the caller: in two parts (when the input is large enough)
// or in one.
Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data, bool in_two_parts);

// Writes units [first, end) of the buffer being compressed.
using PartWriter = std::function<void(std::size_t first, std::size_t end)>;

// The same for a buffer of whole units (`unit` bytes each, e.g. rows) that `write` fills part by
// part, each part on the thread that compresses it and just before: so producing the data runs
// on both cores too. Parts are cut between units; the last part is written first, and only
// once it is complete does the writing of the first part start.
Result<std::vector<uint8_t>> zlib_stream(std::span<uint8_t> buffer, std::size_t unit, bool in_two_parts,
                                         const PartWriter& write);

}  // namespace kelvo
