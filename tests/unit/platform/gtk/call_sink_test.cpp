#include "platform/gtk/call_sink.h"

#include <gtest/gtest.h>

#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

struct Delivered {
  std::vector<CommandReply> replies;
  std::function<void(CommandReply)> sink() {
    return [this](CommandReply r) { replies.push_back(std::move(r)); };
  }
};

TEST(AnswerOnMain, AnsweredOnceEvenWhenTheCommandAnswersTwice) {
  mark_main_thread();
  Delivered d;
  {
    Responder respond = answer_on_main("get_state", d.sink());
    Responder copy = respond;
    respond(nlohmann::json{{"ok", true}});
    copy(CommandError{"late"});
  }
  ASSERT_EQ(d.replies.size(), 1u);
  EXPECT_EQ(std::get<nlohmann::ordered_json>(d.replies[0]).dump(), R"({"ok":true})");
}

TEST(AnswerOnMain, AResponderDroppedUnansweredStillSettlesThePage) {
  mark_main_thread();
  Delivered d;
  { Responder respond = answer_on_main("shot_pixels", d.sink()); }
  ASSERT_EQ(d.replies.size(), 1u);
  EXPECT_EQ(std::get<CommandError>(d.replies[0]).text, "Command shot_pixels was not answered.");
}

}  // namespace
}  // namespace kelvo::gtk
