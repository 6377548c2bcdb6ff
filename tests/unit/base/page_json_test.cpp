/*
 * Compares the two JSON readers, one for pages and one strict. Both refuse values nested deeper
 * than 64 levels, but the page reader accepts a repeated key where the strict one reports it.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/strict_json.h"

namespace kelvo {
namespace {

// The inner text can add a level of its own: 63 objects around "[]" make 64 levels. An opening
// text may also hold two levels, so 33 mixed pairs make 66.
std::string nested(std::size_t depth, const char* open = "[", const char* close = "]", const char* inner = "0") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += open;
  text += inner;
  for (std::size_t i = 0; i < depth; ++i) text += close;
  return text;
}

// Gives many elements but only two levels: a count of 3 makes "[0,[0],[0]]".
std::string wide(std::size_t count) {
  std::string text = "[0";
  for (std::size_t i = 1; i < count; ++i) text += ",[0]";
  return text + "]";
}

// Values nested past the limit are refused before they are built: a deeper value read whole
// would overflow the stack later, when it is copied, compared or written.
TEST(PageJson, NestingIsLimitedBeforeTheValueIsBuilt) {
  struct Case {
    const char* what;
    std::string text;
    bool read;
  } cases[] = {
      {"64 arrays", nested(64), true},
      {"65 arrays", nested(65), false},
      {"64 objects", nested(63, R"({"a":)", "}", "[]"), true},
      {"65 objects", nested(64, R"({"a":)", "}", "[]"), false},
      {"arrays and objects mixed", nested(33, R"([{"a":)", "}]"), false},
      {"60,000 levels", nested(60'000), false},
      {"150,000 levels, never closed", std::string(150'000, '['), false},
      {"brackets inside strings do not count", R"({"a":")" + std::string(100'000, '[') + R"("})", true},
      {"wide is not deep", wide(100'000), true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto page = parse_page_json(c.text);
    auto strict = parse_strict_json(c.text);
    EXPECT_EQ(bool(page), c.read) << (page ? "" : page.error());
    EXPECT_EQ(bool(strict), c.read);
    // Only the 60,000 and 150,000 level texts get this far. The second is never closed, so the
    // nesting error shows that reading stopped at the limit instead of running on to the missing
    // brackets.
    if (!c.read && c.text.find('"') == std::string::npos && c.text.size() > 1000) {
      EXPECT_EQ(page.error(), "values nested deeper than 64 levels");
    }
  }
}

TEST(PageJson, PagesMayRepeatKeysAndTheStrictReaderMayNot) {
  auto page = parse_page_json(R"({"name":"a","name":"b"})");
  ASSERT_TRUE(page);
  // The last of the repeated values wins.
  EXPECT_EQ(page->at("name"), "b");
  EXPECT_EQ(parse_strict_json(R"({"name":"a","name":"b"})").error(), "duplicate field `name`");
}

TEST(PageJson, TextThatIsNoJsonOrNoUtf8IsRefused) {
  for (const char* bad : {"", "{", R"({"name":"a"} x)", "{\"name\":\"\xFF\"}", R"({"name":"\ud800"})", "nul"}) {
    EXPECT_FALSE(parse_page_json(bad)) << bad;
  }
  EXPECT_EQ(*parse_page_json(R"({"name":"é ✓ \u00e9"})"), (nlohmann::json{{"name", "é ✓ é"}}));
}

}  // namespace
}  // namespace kelvo
