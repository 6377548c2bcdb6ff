/*
 * Checks the way from page text to native values and back: commands and events are parsed from
 * JSON text with a limit on nesting, and answers are written as JSON text. A parsed event carries
 * either a value or an error text; take_event passes the value to a handler or reports the error
 * on stderr.
 */
#include "platform/gtk/page_messages.h"

#include <gtest/gtest.h>

namespace kelvo::gtk {
namespace {

TEST(PageMessages, CommandsAreReadFromTheirJsonText) {
  auto call = command_from_text(R"({"name":"set_setting","args":{"key":"quality","value":80}})", "main");
  ASSERT_TRUE(call);
  EXPECT_EQ(call->name, "set_setting");
  // The window comes from the caller's second argument, not from the page's text.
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
  // A missing payload is kept as JSON null, unlike a command's null arguments, which become an
  // empty object.
  auto no_payload = event_from_text(R"({"event":"claim"})");
  ASSERT_TRUE(no_payload);
  EXPECT_TRUE(no_payload->payload.is_null());

  // The native side's own events, names that could break out of the dispatch script, and non-events.
  for (const char* refused : {R"({"event":"shot"})", R"({"event":"shot-end"})", R"({"event":"view","payload":"home"})",
                              R"({"event":"a');alert(1);('"})", R"({"event":3})", R"({"name":"claim"})", "[]", "x"})
    EXPECT_FALSE(event_from_text(refused)) << refused;
}

// Builds head, depth opening brackets, as many closing ones, then tail: a depth of 2 gives [[]] in
// the middle. The tail must close what the head opened, or the text would be refused as malformed
// instead of too deep.
std::string nested(const char* head, std::size_t depth, const char* tail) {
  return head + std::string(depth, '[') + std::string(depth, ']') + tail;
}

// Deep values are refused while they are read, on every road that reads page text: a command
// 150,000 levels deep is no command ("Malformed command call."), an event 60,000 deep is dropped.
TEST(PageMessages, DeepTextIsRefusedWhileItIsRead) {
  EXPECT_FALSE(command_from_text(nested(R"({"name":"remember_selection","args":{"selection":)", 150'000, "}}").c_str(),
                                 "overlay-0"));
  // With the enclosing object counted, 65 arrays make 66 levels and the 63 of the next check make
  // 64, so the two lie on either side of the limit named in the error text below.
  EXPECT_FALSE(command_from_text(nested(R"({"name":"x","args":)", 65, "}").c_str(), "main"));
  EXPECT_TRUE(command_from_text(nested(R"({"name":"x","args":)", 63, "}").c_str(), "main"));

  auto deep_event = event_from_text(nested(R"({"event":"claim","payload":)", 60'000, "}").c_str());
  ASSERT_FALSE(deep_event);
  EXPECT_EQ(deep_event.error(), "values nested deeper than 64 levels");
  int delivered = 0;
  ::testing::internal::CaptureStderr();
  take_event(nested(R"({"event":"claim","payload":)", 60'000, "}").c_str(), [&](PageEvent&) { ++delivered; });
  // This handler adds one only if the payload arrived intact, so the total also shows that a
  // dropped event does not disturb the next.
  take_event(R"({"event":"claim","payload":"overlay-1"})", [&](PageEvent& e) { delivered += e.payload == "overlay-1"; });
  std::string said = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(delivered, 1);
  EXPECT_EQ(said, "kelvo: a page event was dropped: values nested deeper than 64 levels\n");
}

TEST(PageMessages, TextThatIsNoUtf8StillMakesAJsonString) {
  // By default nlohmann's dump throws on invalid UTF-8; here each bad byte becomes U+FFFD (EF BF
  // BD) instead, and the valid text around it survives.
  EXPECT_EQ(json_string_text("Command \xFF not found"), "\"Command \xEF\xBF\xBD not found\"");
  EXPECT_EQ(answer_text(nlohmann::ordered_json{{"folder", "/home/\xE9t\xE9"}}),
            "{\"folder\":\"/home/\xEF\xBF\xBDt\xEF\xBF\xBD\"}");
}

}  // namespace
}  // namespace kelvo::gtk
