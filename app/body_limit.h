#pragma once
// The picture-body limit (base/body_limit.h) for the shot the program holds now.
#include <cstdint>
#include <string_view>

#include "app/shared.h"
#include "base/body_limit.h"

namespace kelvo {

// body_limit for the current shot of `app`.
uint64_t current_body_limit(App& app, std::string_view command);

}  // namespace kelvo
