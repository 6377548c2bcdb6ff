/*
 * Follows the key that tells top-frame messages from those of other frames: it is generated,
 * written into the top frame's script beside the window label, and later expected at the front of
 * a message, where it is cut off to leave the rest.
 */
#include "platform/gtk/top_frame_key.h"

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

TEST(TopFrameKey, KeysAreLongRandomAndOnlyTheTopFrameScriptHoldsThem) {
  std::string a = new_top_frame_key(), b = new_top_frame_key();
  EXPECT_EQ(a.size(), 32u);
  EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos) << a;
  // 32 hex digits can hold 128 bits, so two equal keys would point to a broken generator, not to
  // chance.
  EXPECT_NE(a, b);
  std::string script = top_frame_script("overlay-1", a);
  EXPECT_NE(script.find("window.__kelvoLabel = \"overlay-1\";"), std::string::npos) << script;
  EXPECT_NE(script.find('"' + a + '"'), std::string::npos) << script;
}

TEST(TopFrameKey, OnlyTextThatBeginsWithTheKeyIsTaken) {
  const std::string key = "0123456789abcdef0123456789abcdef";
  struct Case {
    const char* text;
    // nullopt means refused, which differs from a match with nothing after the key.
    std::optional<std::string_view> rest;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef{\"name\":\"get_state\"}", "{\"name\":\"get_state\"}"},
      {"0123456789abcdef0123456789abcdef", ""},
      {"{\"name\":\"get_state\"}", std::nullopt},  // what any other frame can post
      {"0123456789abcdef0123456789abcde", std::nullopt},
      {"1123456789abcdef0123456789abcdef{}", std::nullopt},
      {"", std::nullopt},
      {nullptr, std::nullopt},
  };
  for (auto& c : cases) EXPECT_EQ(text_after_key(c.text, key), c.rest) << (c.text ? c.text : "null");
  EXPECT_EQ(text_after_key("{}", ""), std::nullopt) << "no key, no message";
}

}  // namespace
}  // namespace kelvo::gtk
