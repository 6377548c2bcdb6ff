#include "app/crash_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace kelvo {
namespace {

// Positions are written relative to the source tree, found from this file's own path.
std::string_view tree_relative(std::string_view file) {
  constexpr std::string_view self = __FILE__;
  constexpr std::string_view tail = "app/crash_log.cpp";
  if (self.ends_with(tail)) {
    std::string_view root = self.substr(0, self.size() - tail.size());
    if (!root.empty() && file.starts_with(root)) file.remove_prefix(root.size());
  }
  return file;
}

// Opening and writing use only calls that are safe inside a signal handler.
int open_log(const char* path) {
  int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, 0600);
  if (fd < 0) return -1;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void write_record(const char* path, const char* data, std::size_t size) {
  int fd = open_log(path);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, data, size);  // one write: append mode keeps it whole
  (void)ignored;
  ::close(fd);
}

// Filled in when the hooks are installed, so the signal handler formats nothing.
char g_signal_log_path[4096];
struct SignalRecord {
  int number;
  char text[128];
  std::size_t size;
};
// SIGTRAP too: libraries' release assertions (JavaScriptCore's among them) end in a trap.
constexpr std::array<std::pair<int, const char*>, 6> kFatalSignals{{{SIGSEGV, "SIGSEGV"},
                                                                    {SIGBUS, "SIGBUS"},
                                                                    {SIGFPE, "SIGFPE"},
                                                                    {SIGILL, "SIGILL"},
                                                                    {SIGABRT, "SIGABRT"},
                                                                    {SIGTRAP, "SIGTRAP"}}};
std::array<SignalRecord, kFatalSignals.size()> g_signal_records{};
std::atomic<bool> g_ending{false};

void on_fatal_signal(int number) {
  for (auto& r : g_signal_records)
    if (r.number == number && r.size > 0 && !g_ending.exchange(true)) write_record(g_signal_log_path, r.text, r.size);
  // The handler was reset on entry: raising again ends the process the default way.
  ::raise(number);
}

void on_terminate() {
  if (!g_ending.exchange(true)) {
    std::exception_ptr error = std::current_exception();
    if (error) {
      record_exception(error, std::source_location::current());
    } else {
      record_failure("terminate called without an active exception");
    }
  }
  ::signal(SIGABRT, SIG_DFL);  // the record is written; abort() must not write another
  std::abort();
}

}  // namespace

std::string crash_record(std::string_view file, uint32_t line, uint32_t column,
                         std::optional<std::string_view> message) {
  std::string out = "panicked at ";
  out += tree_relative(file);
  out += ":" + std::to_string(line) + ":" + std::to_string(column);
  if (message) {
    out += ":\n";
    out += *message;
  }
  out += "\n";
  return out;
}

std::string crash_log_path() {
  const char* dir = std::getenv("TMPDIR");
  std::string folder = (dir && *dir) ? dir : "/tmp";
  if (!folder.ends_with('/')) folder += '/';
  return folder + "kelvo-error.log";
}

void append_crash_record(const std::string& path, std::string_view record) {
  write_record(path.c_str(), record.data(), record.size());
}

void record_failure(std::string_view message, std::source_location where) {
  try {
    append_crash_record(crash_log_path(), crash_record(where.file_name(), where.line(), where.column(), message));
  } catch (...) {
    // Out of memory while formatting: the record is lost, nothing else happens.
  }
}

std::string exception_text(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown exception";
  }
}

void record_exception(std::exception_ptr error, std::source_location caught_at) {
  std::source_location where = caught_at;
  try {
    std::rethrow_exception(error);
  } catch (const InternalError& e) {
    where = e.where();
  } catch (...) {
  }
  record_failure(exception_text(error), where);
}

void install_crash_hooks() {
  std::string path = crash_log_path();
  if (path.size() < sizeof g_signal_log_path) std::memcpy(g_signal_log_path, path.c_str(), path.size() + 1);

  // Stack overflows arrive on an exhausted stack; give the handler its own.
  static std::array<char, 64 * 1024> alternate_stack;
  stack_t ss{};
  ss.ss_sp = alternate_stack.data();
  ss.ss_size = alternate_stack.size();
  ::sigaltstack(&ss, nullptr);

  for (std::size_t i = 0; i < kFatalSignals.size(); ++i) {
    auto [number, name] = kFatalSignals[i];
    std::string record = crash_record("unknown", 0, 0, std::string("fatal signal ") + name);
    SignalRecord& r = g_signal_records[i];
    r.number = number;
    r.size = std::min(record.size(), sizeof r.text);
    std::memcpy(r.text, record.data(), r.size);

    struct sigaction action {};
    action.sa_handler = on_fatal_signal;
    action.sa_flags = SA_RESETHAND | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    ::sigaction(number, &action, nullptr);
  }
  std::set_terminate(on_terminate);
}

}  // namespace kelvo
