#include "platform/gtk/call_sink.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include <glib.h>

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

// A worker answers, the main loop delivers, and only then does the worker drop its responder:
// what the delivery holds (in the program, a WebKit request) must still go on the main thread.
TEST(AnswerOnMain, WhatTheDeliveryHoldsIsReleasedOnTheMainThread) {
  mark_main_thread();
  ASSERT_TRUE(g_main_context_acquire(nullptr));  // the main loop's context is ours, as in the program
  const auto main_id = std::this_thread::get_id();
  std::atomic<std::thread::id> released_on{};
  std::atomic<bool> delivered{false};
  std::atomic<bool> may_drop{false};

  std::shared_ptr<int> held(new int(0), [&](int* p) {
    released_on = std::this_thread::get_id();
    delete p;
  });
  Responder respond = answer_on_main("copy_shot", [held, &delivered](CommandReply) { delivered = true; });
  held.reset();
  std::thread worker([&, r = std::move(respond)]() mutable {
    r(nlohmann::json(true));
    while (!may_drop) std::this_thread::yield();
    r = nullptr;
  });
  while (!delivered) g_main_context_iteration(nullptr, FALSE);
  may_drop = true;
  worker.join();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  g_main_context_release(nullptr);

  EXPECT_EQ(released_on.load(), main_id);
}

}  // namespace
}  // namespace kelvo::gtk
