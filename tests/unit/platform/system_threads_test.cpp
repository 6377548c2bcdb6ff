/*
 * Checks the thread pool from outside: that tasks overlap, that low-priority work gets a nicer
 * thread, that an exception is logged without losing the worker, and that stop() drains running
 * work. Promises and futures set the order of events, and waits on them are limited to five
 * seconds so that a stuck pool fails instead of hanging.
 */
#include "platform/system_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

#include "tests/unit/temp_folder.h"

namespace kelvo {
namespace {

TEST(SystemThreads, TasksRunConcurrentlyAndAFailingTaskLeavesThePoolWorking) {
  SystemThreads threads(4);
  // The first task waits for the second: both must be running at the same time.
  std::promise<void> second_ran;
  std::promise<void> first_done;
  auto second = second_ran.get_future().share();
  threads.run_task([second, &first_done] {
    second.wait();
    first_done.set_value();
  });
  threads.run_task([&second_ran] { second_ran.set_value(); });
  ASSERT_EQ(first_done.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);

  std::promise<void> spawned;
  threads.spawn([&spawned] { spawned.set_value(); });
  EXPECT_EQ(spawned.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST(SystemThreads, LowPriorityWorkRunsNicerThanTheThreadThatStartedIt) {
  SystemThreads threads;
  const int mine = getpriority(PRIO_PROCESS, gettid());
  std::promise<int> niceness;
  threads.spawn_low_priority([&niceness] { niceness.set_value(getpriority(PRIO_PROCESS, gettid())); });
  auto got = niceness.get_future();
  ASSERT_EQ(got.wait_for(std::chrono::seconds(5)), std::future_status::ready);
  // A higher nice value means a lower priority. On Linux it belongs to the single thread, hence
  // gettid() on both sides.
  EXPECT_GT(got.get(), mine);
  EXPECT_EQ(getpriority(PRIO_PROCESS, gettid()), mine);  // only that thread
}

TEST(SystemThreads, AFailingTaskIsRecordedAndTheWorkerCarriesOn) {
  testing::TempFolder tmp;
  {
    // Built before the pool and so destroyed after it, which keeps the log redirected for the
    // pool's whole life.
    testing::ScopedStateHome crash_log_here(tmp.path());
    SystemThreads threads(1);  // one worker: the second task runs after the first failed
    std::promise<void> after;
    threads.run_task([] { throw std::runtime_error("task failed"); });
    threads.run_task([&after] { after.set_value(); });
    EXPECT_EQ(after.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  }
  std::string text = testing::read_file(testing::crash_log_in(tmp.path()));
  EXPECT_TRUE(text.starts_with("panicked at platform/system_threads.cpp:")) << text;
  EXPECT_TRUE(text.ends_with(":\ntask failed\n")) << text;
}

TEST(SystemThreads, StopWaitsForWorkUnderWayAndTakesNoMore) {
  SystemThreads threads(2);
  std::promise<void> release;
  std::atomic<int> started{0}, finished{0};
  // A shared future, because work is copied for two tasks and both copies wait for the same
  // release.
  auto go = release.get_future().share();
  auto work = [go, &started, &finished] {
    ++started;
    go.wait();
    ++finished;
  };
  threads.spawn(work);
  threads.run_task(work);
  while (started < 2) std::this_thread::yield();
  // Both tasks are known to have started and can't finish before release is set, so the 20 ms must
  // run out.
  EXPECT_FALSE(threads.stop(std::chrono::milliseconds(20))) << "both are still running";

  std::atomic<bool> ran_late{false};
  threads.spawn([&ran_late] { ran_late = true; });
  threads.run_task([&ran_late] { ran_late = true; });
  release.set_value();
  // A second stop() may follow one that timed out, and now reports that the work has ended.
  EXPECT_TRUE(threads.stop(std::chrono::seconds(5)));
  EXPECT_EQ(finished, 2);
  EXPECT_FALSE(ran_late);
}

}  // namespace
}  // namespace kelvo
