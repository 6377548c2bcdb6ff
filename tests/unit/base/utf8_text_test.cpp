/*
 * Checks that valid_utf8 keeps well-formed text unchanged and replaces ill-formed parts, so the
 * result can be written as JSON.
 */
#include "base/utf8_text.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace kelvo {
namespace {

TEST(Utf8Text, IllFormedPartsBecomeReplacementCharacters) {
  // U+FFFD, the replacement character, in UTF-8.
  const std::string r = "\xEF\xBF\xBD";
  // A sequence that begins correctly but is cut off gives one replacement, as E2 9C does. Bytes
  // that can't form a valid start are replaced one by one, so the surrogate ED A0 80 gives three.
  struct Case {
    const char* what;
    std::string in;
    std::string out;
  } cases[] = {
      {"ASCII", "copy_shot", "copy_shot"},
      {"two, three and four bytes", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80"},
      {"a percent-decoded %FF", "\xFF", r},
      {"a stray continuation byte", "a\x80z", "a" + r + "z"},
      {"an overlong slash", "\xC0\xAF", r + r},
      {"an overlong three-byte form", "\xE0\x80\xAF", r + r + r},
      {"a surrogate", "\xED\xA0\x80", r + r + r},
      {"past U+10FFFF", "\xF4\x90\x80\x80", r + r + r + r},
      {"a sequence cut off at the end", "ab\xE2\x9C", "ab" + r},
      {"a sequence cut off by ASCII", "\xF0\x9F\x98z", r + "z"},
      {"NUL stays", std::string("a\0b", 3), std::string("a\0b", 3)},
  };
  for (auto& c : cases) {
    EXPECT_EQ(valid_utf8(c.in), c.out) << c.what;
    // What matters downstream: a strict JSON writer takes the result.
    EXPECT_NO_THROW((void)nlohmann::json(valid_utf8(c.in)).dump()) << c.what;
  }
}

}  // namespace
}  // namespace kelvo
