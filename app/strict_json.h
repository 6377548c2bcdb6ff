#pragma once
// JSON text read strictly: one value, only JSON white space after it, no byte-order mark,
// and an outer object that names no key twice (the ordinary reader keeps the last one).
// Values inside are taken as they come, since a record reader skips what it does not know.
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "app/result.h"

namespace kelvo {

Result<nlohmann::json> parse_strict_json(std::string_view text);

// The same reading, except that a key the outer object names twice is listed in `repeated`
// (its last value is kept) instead of refusing the text.
Result<nlohmann::json> parse_strict_json(std::string_view text, std::set<std::string>& repeated);

}  // namespace kelvo
