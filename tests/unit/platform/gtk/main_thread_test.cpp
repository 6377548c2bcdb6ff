#include "platform/gtk/main_thread.h"

#include <gtest/gtest.h>

#include <thread>

#include <glib.h>

namespace kelvo::gtk {
namespace {

// Work handed over while no thread owns the main loop's context (here: the loop is not running)
// must wait for the loop, not run on the caller.
TEST(PostToMain, WorkFromAnotherThreadRunsOnTheMainThreadEvenWhileTheLoopIsIdle) {
  mark_main_thread();
  const auto main_id = std::this_thread::get_id();
  std::thread::id posted_ran_on{}, waited_ran_on{};
  std::thread worker([&] { post_to_main([&] { posted_ran_on = std::this_thread::get_id(); }); });
  worker.join();
  EXPECT_EQ(posted_ran_on, std::thread::id{}) << "ran before the main loop did";

  std::thread waiting([&] { run_on_main([&] { waited_ran_on = std::this_thread::get_id(); }); });
  while (waited_ran_on == std::thread::id{}) g_main_context_iteration(nullptr, FALSE);
  waiting.join();
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_EQ(posted_ran_on, main_id);
  EXPECT_EQ(waited_ran_on, main_id);
}

}  // namespace
}  // namespace kelvo::gtk
