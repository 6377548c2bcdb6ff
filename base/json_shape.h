#pragma once
// Short descriptions of JSON values for argument errors: "expected a boolean, found a string".
#include <string>

#include <nlohmann/json.hpp>

namespace kelvo {

// "null", "a boolean", "an integer", "a number", "a string", "an array", "an object".
std::string json_kind(const nlohmann::json& value);

// "expected {expected}, found {kind of value}".
std::string wrong_shape(const std::string& expected, const nlohmann::json& value);

}  // namespace kelvo
