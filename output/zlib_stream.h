#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "base/result.h"

namespace kelvo {

// A zlib stream (RFC 1950) of `data` at the fastest level, as PNG's picture data needs.
// Large inputs are compressed in two parts on two cores and joined into one valid stream
// when the machine has cores to spare (cores_to_spare).
Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data);

// The same with the choice made by the caller: in two parts (when the input is large enough)
// or in one.
Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data, bool in_two_parts);

}  // namespace kelvo
