#include "platform/gtk/command_line_client.h"

#include <fcntl.h>
#include <gio/gio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "base/hand_over.h"
#include "base/translate.h"
#include "platform/gtk/command_line_bus.h"
#include "platform/gtk/glib_holders.h"
#include "platform/gtk/local_instance.h"

namespace kelvo::gtk {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// How long a Kelvo that is starting may take to take the request: WebKit's first start on a
// busy machine takes seconds.
constexpr auto kStartTimeout = std::chrono::seconds(60);
// How long the running Kelvo may take beyond the delay to do the work and answer.
constexpr uint64_t kAnswerMarginMs = 120'000;

void print_error(const std::string& text) { std::fprintf(stderr, "kelvo: %s\n", text.c_str()); }

std::string os_text() { return std::strerror(errno); }

// The absolute path of the file to write, after the checks that can be made before anything
// is captured. The running Kelvo checks again when it writes: it never replaces a file.
Result<std::string> prepare_output_path(const std::string& typed) {
  std::error_code ec;
  fs::path path = fs::absolute(typed, ec).lexically_normal();
  if (ec) return fail(fill(_("Cannot save {path}: {reason}"), {{"path", typed}, {"reason", ec.message()}}));
  const std::string file = path.string();
  const std::string folder = path.parent_path().string();
  struct stat st {};
  if (stat(folder.c_str(), &st) != 0) {
    if (errno == ENOENT)
      return fail(
          fill(_("Cannot save {path}: the folder {folder} does not exist."), {{"path", file}, {"folder", folder}}));
    return fail(fill(_("Cannot save {path}: {reason}"), {{"path", file}, {"reason", os_text()}}));
  }
  if (!S_ISDIR(st.st_mode))
    return fail(fill(_("Cannot save {path}: {folder} is not a folder."), {{"path", file}, {"folder", folder}}));
  if (access(folder.c_str(), W_OK | X_OK) != 0)
    return fail(
        fill(_("Cannot save {path}: the folder {folder} is not writable."), {{"path", file}, {"folder", folder}}));
  if (lstat(file.c_str(), &st) == 0)
    return fail(fill(_("Cannot save {path}: {reason}"), {{"path", file}, {"reason", std::strerror(EEXIST)}}));
  return file;
}

// A private folder for the picture that goes to standard output: the running Kelvo writes it
// there, this process copies it out and removes both.
class StdoutFile {
 public:
  static Result<std::unique_ptr<StdoutFile>> make() {
    if (fcntl(STDOUT_FILENO, F_GETFL) == -1) return fail(_("Cannot write to standard output: it is closed."));
    auto folder = LocalInstance::runtime_folder();
    if (!folder) return fail(folder.error());
    std::string name = *folder + "/kelvo-output-XXXXXX";
    if (!mkdtemp(name.data()))
      return fail(
          fill(_("Cannot create a folder in {folder}: {reason}"), {{"folder", *folder}, {"reason", os_text()}}));
    return std::unique_ptr<StdoutFile>(new StdoutFile(name));
  }
  ~StdoutFile() {
    unlink(path().c_str());
    rmdir(folder_.c_str());
  }
  std::string path() const { return folder_ + "/picture.png"; }

  Result<void> copy_out() const {
    int in = open(path().c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return fail(fill(_("Cannot read the picture: {reason}"), {{"reason", os_text()}}));
    char buffer[1 << 16];
    Result<void> done;
    for (;;) {
      ssize_t got = read(in, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) {
        done = fail(fill(_("Cannot read the picture: {reason}"), {{"reason", os_text()}}));
        break;
      }
      if (got == 0) break;
      for (ssize_t sent = 0; sent < got;) {
        ssize_t n = write(STDOUT_FILENO, buffer + sent, std::size_t(got - sent));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
          done = fail(fill(_("Cannot write to standard output: {reason}"), {{"reason", os_text()}}));
          break;
        }
        sent += n;
      }
      if (!done) break;
    }
    close(in);
    return done;
  }

 private:
  explicit StdoutFile(std::string folder) : folder_(std::move(folder)) {}
  std::string folder_;
};

// A Kelvo of its own: hidden, in a session of its own, holding neither this terminal nor a
// pipe this process's caller waits to see closed.
Result<void> start_hidden_kelvo() {
  std::error_code ec;
  std::string self = fs::read_symlink("/proc/self/exe", ec).string();
  if (ec) return fail(fill(_("Cannot find the program to start: {reason}"), {{"reason", ec.message()}}));
  // Error output may stay where it goes when that is a terminal or a file; a pipe would be
  // held open for as long as Kelvo runs.
  struct stat st {};
  bool keep_errors = isatty(STDERR_FILENO) || (fstat(STDERR_FILENO, &st) == 0 && S_ISREG(st.st_mode));
  auto flags = GSpawnFlags(G_SPAWN_STDOUT_TO_DEV_NULL | (keep_errors ? 0 : G_SPAWN_STDERR_TO_DEV_NULL));
  gchar** env = g_environ_setenv(g_get_environ(), kStartedForCommandVariable, "1", TRUE);
  gchar* argv[] = {self.data(), const_cast<gchar*>("--hidden"), nullptr};
  GError* raw = nullptr;
  bool started = g_spawn_async(
      g_get_home_dir(), argv, env, flags, [](gpointer) { setsid(); }, nullptr, nullptr, &raw);
  GErrorPtr error(raw);
  g_strfreev(env);
  if (!started) return fail(fill(_("Cannot start Kelvo: {reason}"), {{"reason", error_text(raw)}}));
  return {};
}

// The session bus road: Run on the running Kelvo, after starting it when nobody owns its name.
Result<std::string> hand_over_on_bus(GDBusConnection* bus, const std::string& line, uint64_t delay_ms) {
  const int timeout_ms = int(delay_ms + kAnswerMarginMs);
  bool started = false;
  auto deadline = Clock::now() + kStartTimeout;
  for (;;) {
    auto answer = call_command_line(bus, line, timeout_ms);
    if (answer) return *answer;
    const BusCallError& error = answer.error();
    if (error.kind == BusCallFailure::kOther)
      return fail(fill(_("Kelvo did not answer: {reason}"), {{"reason", error.text}}));
    if (error.kind == BusCallFailure::kNotRunning && !started) {
      if (auto ok = start_hidden_kelvo(); !ok) return fail(ok.error());
      started = true;
      deadline = Clock::now() + kStartTimeout;
    }
    if (Clock::now() > deadline)
      return fail(started ? _("Kelvo was started but did not take the request in time.")
                          : _("The running Kelvo does not take commands; quit it and try again."));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

// The road without a session bus: the single-instance socket, after starting Kelvo when
// nobody holds the lock beside it.
Result<std::string> hand_over_locally(const std::string& line, uint64_t delay_ms) {
  auto folder = LocalInstance::runtime_folder();
  if (!folder) return fail(folder.error());
  bool start = !LocalInstance::is_running(*folder);
  if (start)
    if (auto ok = start_hidden_kelvo(); !ok) return fail(ok.error());
  return LocalInstance::hand_over(*folder, line, std::chrono::milliseconds(delay_ms + kAnswerMarginMs),
                                  start ? std::chrono::milliseconds(kStartTimeout) : std::chrono::seconds(5));
}

}  // namespace

int run_command_line_client(CliRequest request) {
  // A reader that goes away must become an error to report, not the end of this process.
  std::signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<StdoutFile> to_stdout;
  if (request.output == "-") {
    auto made = StdoutFile::make();
    if (!made) {
      print_error(made.error());
      return 1;
    }
    to_stdout = std::move(*made);
    request.output = to_stdout->path();
  } else if (request.output) {
    auto path = prepare_output_path(*request.output);
    if (!path) {
      print_error(path.error());
      return 1;
    }
    request.output = *path;
  }

  const std::string line = encode_request(request);
  GError* raw = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  GErrorPtr bus_error(raw);
  Result<std::string> answer_line =
      bus ? hand_over_on_bus(bus.get(), line, request.delay_ms) : hand_over_locally(line, request.delay_ms);
  if (!answer_line) {
    print_error(answer_line.error());
    return 1;
  }
  auto answer = decode_answer(*answer_line);
  if (!answer) {
    print_error(fill(_("Kelvo answered something unreadable. {reason}"), {{"reason", answer.error()}}));
    return 1;
  }
  if (!answer->ok) {
    print_error(answer->text);
    return 1;
  }
  if (to_stdout) {
    if (auto copied = to_stdout->copy_out(); !copied) {
      print_error(copied.error());
      return 1;
    }
  } else if (!answer->text.empty()) {
    std::printf("%s\n", answer->text.c_str());
  }
  return std::fflush(stdout) == 0 || !to_stdout ? 0 : 1;
}

}  // namespace kelvo::gtk
