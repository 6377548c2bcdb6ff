#pragma once
// The editor's selection record, as "remember_selection" receives it and "shot_info" hands it
// back: {shape, x, y, w, h} for "rect", "ellipse" and "full", {shape, points: [{x, y}, ...]}
// for "free" and "points", every coordinate a finite number, and no other field. Only this shape
// is kept: the record goes back to a page later, and a value of any other shape (one nested
// thousands of levels deep, say) has no business being stored.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace kelvo {

// What is wrong with a value as a selection record ("expected a selection record, found a
// string", "unknown shape `hex`", "`x` is not a number", ...), or nothing when it is one.
// Looks no deeper than a record goes, whatever the value holds.
std::optional<std::string> selection_problem(const nlohmann::json& value);

}  // namespace kelvo
