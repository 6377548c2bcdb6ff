#include "platform/gtk/page_messages.h"

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

TEST(PageMessages, CommandsAreReadFromTheirJsonText) {
  auto call = command_from_text(R"({"name":"set_setting","args":{"key":"quality","value":80}})", "main");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "set_setting");
  EXPECT_EQ(call->window, "main");
  EXPECT_EQ(call->args, (nlohmann::json{{"key", "quality"}, {"value", 80}}));

  auto bare = command_from_text(R"({"name":"get_state","args":null})", "overlay-1");
  ASSERT_TRUE(bare);
  EXPECT_EQ(bare->window, "overlay-1");
  EXPECT_EQ(bare->args, nlohmann::json::object()) << "null arguments are no arguments";

  for (const char* malformed : {"", "not json", "[]", R"("get_state")", R"({"args":{}})", R"({"name":7})"})
    EXPECT_FALSE(command_from_text(malformed, "main")) << malformed;
  EXPECT_FALSE(command_from_text(nullptr, "main"));
}

TEST(PageMessages, PagesMaySendOnlyTheirOwnEvents) {
  auto claim = event_from_text(R"({"event":"claim","payload":"overlay-0"})");
  ASSERT_TRUE(claim);
  EXPECT_EQ(claim->name, "claim");
  EXPECT_EQ(claim->payload, "overlay-0");
  auto no_payload = event_from_text(R"({"event":"claim"})");
  ASSERT_TRUE(no_payload);
  EXPECT_TRUE(no_payload->payload.is_null());

  // The native side's own events, names that could break out of the dispatch script, and non-events.
  for (const char* refused : {R"({"event":"shot"})", R"({"event":"shot-end"})", R"({"event":"view","payload":"home"})",
                              R"({"event":"a');alert(1);('"})", R"({"event":3})", R"({"name":"claim"})", "[]", "x"})
    EXPECT_FALSE(event_from_text(refused)) << refused;
}

}  // namespace
}  // namespace kelvo::gtk
