#pragma once
// A value behind its own mutex. A holder that fails (throws) while holding the lock
// leaves it poisoned for the rest of the process, and every later user is told so.
#include <mutex>
#include <type_traits>
#include <utility>

#include "base/result.h"

namespace kelvo {

inline constexpr const char* kPoisonedLock = "poisoned lock: another task failed inside";

template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value) : value_(std::move(value)) {}

  // Runs f(T&) under the lock and returns its result, or the poisoned-lock text.
  template <class F>
  auto with_locked(F&& f) -> Result<std::invoke_result_t<F, T&>> {
    using R = std::invoke_result_t<F, T&>;
    std::lock_guard lock(mutex_);
    if (poisoned_) return fail(kPoisonedLock);
    try {
      if constexpr (std::is_void_v<R>) {
        f(value_);
        return {};
      } else {
        return f(value_);
      }
    } catch (...) {
      poisoned_ = true;
      throw;
    }
  }

  bool poisoned() const {
    std::lock_guard lock(mutex_);
    return poisoned_;
  }

 private:
  mutable std::mutex mutex_;
  bool poisoned_ = false;
  T value_{};
};

}  // namespace kelvo
