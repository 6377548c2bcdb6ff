#pragma once
// The GTK main thread owns GTK, WebKit and windows. Other threads hand work to it here and,
// where they need an answer, wait on a future. Never call these while holding a lock of Shared.
#include <functional>
#include <future>
#include <memory>
#include <type_traits>

namespace kelvo::gtk {

// Records the calling thread as the main thread; call once before the event loop runs.
void mark_main_thread();
bool on_main_thread();

// Queues work on the main loop without waiting (runs inline when already on the main thread).
void post_to_main(std::function<void()> work);

// Runs f on the main thread and returns its result; inline when already there.
template <class F>
auto run_on_main(F&& f) -> std::invoke_result_t<F> {
  using R = std::invoke_result_t<F>;
  if (on_main_thread()) return f();
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, fn = std::forward<F>(f)]() mutable {
    try {
      if constexpr (std::is_void_v<R>) {
        fn();
        promise->set_value();
      } else {
        promise->set_value(fn());
      }
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  return future.get();
}

// Starts work on the main thread that finishes later (a dialog's response, for example) and
// waits for it: start(done) runs on the main thread and calls done(value) exactly once.
template <class R>
R wait_on_main(std::function<void(std::function<void(R)>)> start) {
  auto promise = std::make_shared<std::promise<R>>();
  auto future = promise->get_future();
  post_to_main([promise, start = std::move(start)] {
    start([promise](R value) { promise->set_value(std::move(value)); });
  });
  return future.get();
}

}  // namespace kelvo::gtk
