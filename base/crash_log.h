#pragma once
// The crash log: "kelvo-error.log" in the state folder (base/state_folder.h), one record per
// failure that ends a thread or the process. Writing it never raises a second failure.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <optional>
#include <source_location>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kelvo {

// "panicked at {file}:{line}:{column}", then ":\n{message}" when there is one, then "\n".
std::string crash_record(std::string_view file, uint32_t line, uint32_t column,
                         std::optional<std::string_view> message);

// "kelvo-error.log" in the state folder; empty when there is no home to put it in.
std::string crash_log_path();

// Appends one record in one write. Missing folders on the way are made 0700; the file is
// opened append-only without following a symbolic link, created 0600, and left alone when it
// is not a regular file of this user.
void append_crash_record(const std::string& path, std::string_view record);

// Records a failure with the position it happened at (the caller's, by default).
void record_failure(std::string_view message, std::source_location where = std::source_location::current());

// An internal error that carries the place it was thrown from into the crash log.
class InternalError : public std::runtime_error {
 public:
  explicit InternalError(const std::string& what, std::source_location where = std::source_location::current())
      : std::runtime_error(what), where_(where) {}
  const std::source_location& where() const { return where_; }

 private:
  std::source_location where_;
};

// Records a caught exception: its own position for an InternalError, else where it was caught.
void record_exception(std::exception_ptr error, std::source_location caught_at = std::source_location::current());

// The text of an exception for an error answer.
std::string exception_text(std::exception_ptr error);

// Sends std::terminate and fatal signals (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP)
// to the crash log, then lets the process end as it would have (by the signal, for a signal).
// Install before anything else.
void install_crash_hooks();

// Puts the fatal-signal handler back in front of any handler installed after it (WebKit's
// script engine installs one for SIGSEGV and SIGBUS). That handler is called first and keeps
// the faults it handles; the others are recorded and end the process.
void reassert_crash_handlers();

// A stack of the calling thread's own for the fatal-signal handler, so that a stack overflow on
// that thread is recorded too. Hold one for the thread's life; the thread that installs the
// hooks has one already.
class CrashStack {
 public:
  CrashStack();
  ~CrashStack();
  CrashStack(const CrashStack&) = delete;
  CrashStack& operator=(const CrashStack&) = delete;

 private:
  void* memory_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kelvo
