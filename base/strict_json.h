#pragma once
// JSON text read without trusting it: values nested at most kJsonDepthLimit arrays and objects
// deep. Copying, comparing and writing a value recurse once per level, so a deeper value would
// overflow the stack long after it was read; the reader refuses it before it is built.
//
// parse_strict_json also reads strictly: one value, only JSON white space after it, no
// byte-order mark, and an outer object that names no key twice (the ordinary reader keeps the
// last one). Values inside are taken as they come, since a record reader skips what it does not
// know. parse_page_json reads what pages send: the ordinary reader's rules, depth-limited.
#include <cstddef>
#include <set>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace kelvo {

inline constexpr std::size_t kJsonDepthLimit = 64;

Result<nlohmann::json> parse_strict_json(std::string_view text);

// The same reading, except that a key the outer object names twice is listed in `repeated`
// (its last value is kept) instead of refusing the text.
Result<nlohmann::json> parse_strict_json(std::string_view text, std::set<std::string>& repeated);

Result<nlohmann::json> parse_page_json(std::string_view text);

}  // namespace kelvo
