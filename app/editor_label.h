#pragma once
#include <cstdint>
#include <string>

#include "base/result.h"

namespace kelvo {

// The monitor index of an editor window's label "overlay-N" (decimal digits, one optional
// leading "+", fitting in 64 bits); "Not an editor window." for any other label.
Result<uint64_t> editor_index(const std::string& label);

}  // namespace kelvo
