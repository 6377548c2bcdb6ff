#include "platform/system_threads.h"

#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/crash_log.h"

namespace kelvo {
namespace {

void run_recorded(const std::function<void()>& work) {
  try {
    work();
  } catch (...) {
    record_exception(std::current_exception());
  }
}

// Nice value of low-priority work. Only a little below the rest: a thread cannot take its priority
// back, and a copy may have to wait for work started at this one.
constexpr int kLowPriorityNice = 5;

}  // namespace

SystemThreads::SystemThreads(std::size_t max_workers) : pool_(std::make_shared<Pool>()), max_workers_(max_workers) {}

SystemThreads::~SystemThreads() {
  std::lock_guard lock(pool_->mutex);
  pool_->stopping = true;
  pool_->wake.notify_all();
}

void SystemThreads::spawn(std::function<void()> work) {
  {
    std::lock_guard lock(pool_->mutex);
    if (pool_->stopping) return;
    // Counted before the thread exists, so a stop that follows at once already waits for this
    // work.
    ++pool_->busy;
  }
  std::thread([pool = pool_, work = std::move(work)]() mutable {
    CrashStack crash_stack;  // a stack overflow in the work is recorded too
    run_recorded(work);
    work = nullptr;  // what the work holds goes before it counts as done
    done_one(*pool);
  }).detach();
}

void SystemThreads::spawn_low_priority(std::function<void()> work) {
  spawn([work = std::move(work)] {
    // Linux gives every thread a nice value of its own; this one alone is lowered.
    (void)setpriority(PRIO_PROCESS, gettid(), kLowPriorityNice);
    work();
  });
}

void SystemThreads::run_task(std::function<void()> work) {
  bool start_worker = false;
  {
    std::lock_guard lock(pool_->mutex);
    if (pool_->stopping) return;
    pool_->tasks.push_back(std::move(work));
    // The queue already includes the new task: with 1 idle worker and 2 queued tasks, 1 < 2 starts
    // another worker, as the idle one can take just one of them.
    if (pool_->idle < pool_->tasks.size() && pool_->workers < max_workers_) {
      ++pool_->workers;
      start_worker = true;
    }
  }
  pool_->wake.notify_one();
  if (start_worker) std::thread(work_loop, pool_).detach();
}

void SystemThreads::sleep_ms(uint64_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool SystemThreads::stop(std::chrono::milliseconds patience) {
  std::unique_lock lock(pool_->mutex);
  pool_->stopping = true;
  // Queued tasks are dropped without running; those already running go on, and a false result
  // means busy was still above 0 when the patience ran out.
  pool_->tasks.clear();
  pool_->wake.notify_all();
  return pool_->settled.wait_for(lock, patience, [&] { return pool_->busy == 0; });
}

void SystemThreads::done_one(Pool& pool) {
  std::lock_guard lock(pool.mutex);
  if (--pool.busy == 0) pool.settled.notify_all();
}

void SystemThreads::work_loop(std::shared_ptr<Pool> pool) {
  CrashStack crash_stack;  // a stack overflow in a task is recorded too
  std::unique_lock lock(pool->mutex);
  while (true) {
    ++pool->idle;
    pool->wake.wait(lock, [&] { return pool->stopping || !pool->tasks.empty(); });
    --pool->idle;
    // Tested before the queue is read, so tasks still queued at destruction are not started.
    if (pool->stopping) break;
    auto task = std::move(pool->tasks.front());
    pool->tasks.pop_front();
    ++pool->busy;
    lock.unlock();
    run_recorded(task);
    task = nullptr;  // what the task holds goes before it counts as done
    lock.lock();
    // The same step as done_one, written out because this thread already holds the mutex and
    // locking it twice would deadlock.
    if (--pool->busy == 0) pool->settled.notify_all();
  }
  --pool->workers;
}

}  // namespace kelvo
