#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "app/result.h"

namespace kelvo {

// A zlib stream (RFC 1950) of `data` at the fastest level, as PNG's picture data needs.
// Large inputs are compressed in two parts on two cores and joined into one valid stream.
Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data);

}  // namespace kelvo
