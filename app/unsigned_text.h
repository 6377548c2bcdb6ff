#pragma once
// Decimal text to an unsigned number, with the texts pages show for a bad header value.
#include <cstdint>
#include <string_view>

#include "base/result.h"

namespace kelvo {

// Digits only, one optional leading "+". Errors: "cannot parse integer from empty string",
// "invalid digit found in string", "number too large to fit in target type"; read from the
// left, so the first of these met wins.
Result<uint64_t> parse_unsigned(std::string_view text, uint64_t max);

}  // namespace kelvo
