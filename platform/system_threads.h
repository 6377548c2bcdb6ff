#pragma once
// The real Threads: detached threads for captures and saves, and a small pool of workers for
// background commands that grows while every worker is busy (a worker may wait on a dialog).
// Work that throws is recorded in the crash log; the thread or worker carries on.
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/services.h"

namespace kelvo {

class SystemThreads : public Threads {
 public:
  explicit SystemThreads(std::size_t max_workers = 8);
  // Workers still running finish their task and then end on their own.
  ~SystemThreads() override;

  void spawn(std::function<void()> work) override;
  void spawn_low_priority(std::function<void()> work) override;
  void run_task(std::function<void()> work) override;
  void sleep_ms(uint64_t ms) override;
  bool stop(std::chrono::milliseconds patience) override;

 private:
  struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> tasks;
    std::size_t workers = 0;
    std::size_t idle = 0;
    std::size_t busy = 0;  // tasks and spawned threads running now
    std::condition_variable settled;  // busy reached 0
    bool stopping = false;
  };
  static void work_loop(std::shared_ptr<Pool> pool);
  static void done_one(Pool& pool);

  std::shared_ptr<Pool> pool_;
  std::size_t max_workers_;
};

}  // namespace kelvo
