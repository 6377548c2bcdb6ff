/*
 * Words the type of a JSON value for error texts, with the article included so that it fits
 * straight into a sentence.
 */
#include "base/json_shape.h"

namespace kelvo {

std::string json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null: return "null";
    case nlohmann::json::value_t::boolean: return "a boolean";
    // The parser stores 5 as unsigned and -5 as signed; both read "an integer", while 5.0 is "a
    // number".
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned: return "an integer";
    case nlohmann::json::value_t::number_float: return "a number";
    case nlohmann::json::value_t::string: return "a string";
    case nlohmann::json::value_t::array: return "an array";
    case nlohmann::json::value_t::object: return "an object";
    default: return "a value";
  }
}

std::string wrong_shape(const std::string& expected, const nlohmann::json& value) {
  return "expected " + expected + ", found " + json_kind(value);
}

}  // namespace kelvo
