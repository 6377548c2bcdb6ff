/*
 * Feeds a table of JSON values to selection_problem, which returns nothing for a valid record and
 * an exact message otherwise. Box shapes need finite x, y, w and h; point shapes need a list of
 * {x, y}, which may be empty. Some rows nest values many thousands of levels deep, and those must
 * be refused without descending into them.
 */
#include "capture/selection_record.h"

#include <gtest/gtest.h>

#include <limits>

namespace kelvo {
namespace {

using json = nlohmann::json;

// Wraps a 0 in arrays from the inside out, so deep(2) is [[0]]. Moving at each step matters,
// because copying a nested value recurses through all its levels.
json deep(std::size_t depth) {
  json value = 0;
  for (std::size_t i = 0; i < depth; ++i) {
    json outer = json::array();
    outer.push_back(std::move(value));
    value = std::move(outer);
  }
  return value;
}

TEST(SelectionRecord, OnlyTheShapesTheEditorWritesAreRecords) {
  json points = json::array({{{"x", 1.5}, {"y", 2}}, {{"x", 3}, {"y", 4}}, {{"x", 0}, {"y", 9}}});
  // A brace list made up of pairs that start with a string becomes a JSON object, any other list
  // an array. That is why the points value in the "points not a list" row is an object, while the
  // extra brace in the row after it makes a list of one point.
  struct Case {
    const char* what;
    json value;
    const char* problem;  // nullptr: a record
  } cases[] = {
      {"rect", {{"shape", "rect"}, {"x", 1}, {"y", 2}, {"w", 30}, {"h", 40}}, nullptr},
      {"ellipse", {{"shape", "ellipse"}, {"x", 0}, {"y", 0}, {"w", 4}, {"h", 4}}, nullptr},
      {"full", {{"shape", "full"}, {"x", 0}, {"y", 0}, {"w", 1920}, {"h", 1080}}, nullptr},
      {"free", {{"shape", "free"}, {"points", points}}, nullptr},
      {"points", {{"shape", "points"}, {"points", json::array()}}, nullptr},
      {"not an object", 1, "expected a selection record, found an integer"},
      {"null", nullptr, "expected a selection record, found null"},
      {"60,000 levels deep", deep(60'000), "expected a selection record, found an array"},
      {"no shape", {{"x", 1}}, "a selection record needs `shape` as text"},
      {"unknown shape", {{"shape", "hex"}}, "unknown shape `hex`"},
      {"a box field missing", {{"shape", "full"}, {"x", 0}, {"y", 0}, {"w", 1}}, "missing `h`"},
      {"a box field of text", {{"shape", "rect"}, {"x", "1"}, {"y", 0}, {"w", 1}, {"h", 1}}, "`x` is not a number"},
      {"a box field not finite",
       {{"shape", "rect"}, {"x", std::numeric_limits<double>::infinity()}, {"y", 0}, {"w", 1}, {"h", 1}},
       "`x` is not a number"},
      {"a deep value in a known field", {{"shape", "rect"}, {"x", deep(100'000)}, {"y", 0}, {"w", 1}, {"h", 1}},
       "`x` is not a number"},
      {"an extra field", {{"shape", "rect"}, {"x", 0}, {"y", 0}, {"w", 1}, {"h", 1}, {"z", deep(100'000)}},
       "unexpected field `z` in a `rect` selection"},
      {"box fields on a point shape", {{"shape", "free"}, {"points", points}, {"x", 0}},
       "unexpected field `x` in a `free` selection"},
      {"points missing", {{"shape", "points"}}, "missing `points`"},
      {"points not a list", {{"shape", "free"}, {"points", {{"x", 1}, {"y", 1}}}}, "`points` is not a list"},
      {"a point with an extra field", {{"shape", "free"}, {"points", {{{"x", 1}, {"y", 1}, {"z", 1}}}}},
       "point 0 is not {x, y}"},
      {"a point nested deep", {{"shape", "free"}, {"points", json::array({json{{"x", 1}, {"y", 1}}, deep(100'000)})}},
       "point 1 is not {x, y}"},
  };
  // Iterates by reference so that the deep values are not copied.
  for (auto& c : cases) {
    auto problem = selection_problem(c.value);
    // If a bad value is accepted, the fallback text shows up in the failure message instead of an
    // empty optional being read.
    if (c.problem) EXPECT_EQ(problem.value_or("<a record>"), c.problem) << c.what;
    else EXPECT_FALSE(problem) << c.what << ": " << *problem;
  }
}

}  // namespace
}  // namespace kelvo
