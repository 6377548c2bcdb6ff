#pragma once
// JSON text read strictly: one value, only JSON white space after it, no byte-order mark,
// and no object that names the same key twice (the ordinary reader keeps the last one).
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/result.h"

namespace kelvo {

Result<nlohmann::json> parse_strict_json(std::string_view text);

}  // namespace kelvo
