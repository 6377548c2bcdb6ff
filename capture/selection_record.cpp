/*
 * Checks a JSON value from the outside in: that it is an object, then its `shape` name, its field
 * names, and last the values of those fields. The first problem found ends the check and is
 * returned as text. Unknown fields are refused before coordinates are looked at, and nothing below
 * a point's own x and y is visited, so deep nesting costs nothing.
 */
#include "capture/selection_record.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "base/json_shape.h"

namespace kelvo {
namespace {

// Integers pass at once; only a float can be infinite or NaN.
bool is_coordinate(const nlohmann::json& value) {
  return value.is_number() && (!value.is_number_float() || std::isfinite(value.get<double>()));
}

bool is_point(const nlohmann::json& p) {
  // With exactly two members, finding both `x` and `y` proves there is no third.
  if (!p.is_object() || p.size() != 2) return false;
  auto x = p.find("x"), y = p.find("y");
  return x != p.end() && y != p.end() && is_coordinate(*x) && is_coordinate(*y);
}

// Reports the first bad field in the order x, y, w, h. Only the type is checked, so a zero or
// negative size passes.
std::optional<std::string> box_problem(const nlohmann::json& record) {
  for (const char* field : {"x", "y", "w", "h"}) {
    auto it = record.find(field);
    if (it == record.end()) return std::string("missing `") + field + "`";
    if (!is_coordinate(*it)) return std::string("`") + field + "` is not a number";
  }
  return std::nullopt;
}

std::optional<std::string> outline_problem(const nlohmann::json& record) {
  auto points = record.find("points");
  if (points == record.end()) return "missing `points`";
  if (!points->is_array()) return "`points` is not a list";
  // An empty list passes, as there is no point to reject.
  for (std::size_t i = 0; i < points->size(); ++i)
    if (!is_point((*points)[i])) return "point " + std::to_string(i) + " is not {x, y}";
  return std::nullopt;
}

}  // namespace

std::optional<std::string> selection_problem(const nlohmann::json& value) {
  if (!value.is_object()) return wrong_shape("a selection record", value);
  auto shape = value.find("shape");
  if (shape == value.end() || !shape->is_string()) return "a selection record needs `shape` as text";
  const std::string& name = shape->get_ref<const std::string&>();
  bool box = name == "rect" || name == "ellipse" || name == "full";
  if (!box && name != "free" && name != "points") return "unknown shape `" + name + "`";

  static constexpr std::array<std::string_view, 5> kBoxFields{"shape", "x", "y", "w", "h"};
  static constexpr std::array<std::string_view, 2> kOutlineFields{"shape", "points"};
  for (auto& [key, field] : value.items()) {
    // The allowed fields depend on the shape: `points` in a `rect` is refused here, and so is `w`
    // in a `free`.
    bool known = box ? std::ranges::find(kBoxFields, key) != kBoxFields.end()
                     : std::ranges::find(kOutlineFields, key) != kOutlineFields.end();
    if (!known) return "unexpected field `" + key + "` in a `" + name + "` selection";
  }
  return box ? box_problem(value) : outline_problem(value);
}

}  // namespace kelvo
