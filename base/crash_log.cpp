#include "base/crash_log.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "base/crash_origin.h"
#include "base/crash_signals.h"
#include "base/state_folder.h"

namespace kelvo {
namespace {

// Positions are written relative to the source tree, found from this file's own path.
std::string_view tree_relative(std::string_view file) {
  constexpr std::string_view self = __FILE__;
  constexpr std::string_view tail = "base/crash_log.cpp";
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

std::atomic<bool> g_last_record_taken{false};

void record_at(const CodePlace& place, std::string_view message) {
  try {
    append_crash_record(crash_log_path(), crash_record(place.file, place.line, place.column, message));
  } catch (...) {
  }
}

// An exception that carries its origin is recorded there; any other is recorded where the
// program threw it or called std::terminate, read from the stack (which is not unwound when
// no handler is found).
void on_terminate() {
  if (take_last_record()) {
    std::exception_ptr error = std::current_exception();
    bool has_origin = false;
    try {
      if (error) std::rethrow_exception(error);
    } catch (const InternalError&) {
      has_origin = true;
    } catch (...) {
    }
    std::string message = error ? exception_text(error) : "terminate called without an active exception";
    if (has_origin) record_exception(error);
    else record_at(place_below_runtime().value_or(CodePlace{"unknown", 0, 0}), message);
  }
  ::signal(SIGABRT, SIG_DFL);  // the record is written; abort() must not write another
  std::abort();
}

}  // namespace

void write_crash_record(const char* path, const char* data, std::size_t size) {
  // The folder is made with the first record; without a folder to hold it, the record is lost.
  char folder[4096];
  const char* slash = std::strrchr(path, '/');
  if (!slash || std::size_t(slash - path) >= sizeof folder) return;
  std::memcpy(folder, path, std::size_t(slash - path));
  folder[slash - path] = '\0';
  if (folder[0] != '\0' && !make_private_folders(folder)) return;
  int fd = open_log(path);
  if (fd < 0) return;
  ssize_t ignored = ::write(fd, data, size);  // one write: append mode keeps it whole
  (void)ignored;
  ::close(fd);
}

bool take_last_record() { return !g_last_record_taken.exchange(true); }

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
  std::string folder = state_folder_path();
  return folder.empty() ? "" : folder + "/kelvo-error.log";
}

void append_crash_record(const std::string& path, std::string_view record) {
  write_crash_record(path.c_str(), record.data(), record.size());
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
  install_fatal_signal_hooks(crash_log_path());
  std::set_terminate(on_terminate);
}

}  // namespace kelvo
