#include "platform/gtk/command_line_client.h"

#include <fcntl.h>
#include <gdk/gdk.h>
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
#include "base/utf8_text.h"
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

// Standard output was closed when the program started (hold_closed_standard_output).
bool g_stdout_closed = false;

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
  // The name travels as JSON text, which holds only UTF-8: any other byte would be changed on
  // the way, and the picture saved under a name nobody typed.
  if (valid_utf8(file) != file)
    return fail(fill(_("Cannot save {path}: the name is not valid UTF-8."), {{"path", valid_utf8(file)}}));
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

// A Kelvo of its own: hidden, in a session of its own, holding neither this terminal nor a
// pipe this process's caller waits to see closed.
Result<void> start_hidden_kelvo() {
  // Without a display Kelvo could not start, and the request would only wait for it in vain.
  auto set = [](const char* name) { return g_getenv(name) && *g_getenv(name); };
  if (!set("DISPLAY") && !set("WAYLAND_DISPLAY")) return fail(_("no display to take a screenshot of"));
  // One that is named but cannot be opened (its server is gone) is no better.
  GdkDisplay* display = gdk_display_open(nullptr);
  if (!display) return fail(_("no display to take a screenshot of"));
  gdk_display_close(display);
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
Result<std::string> hand_over_on_bus(GDBusConnection* bus, const std::string& line, uint64_t delay_ms, int stream) {
  const int timeout_ms = int(delay_ms + kAnswerMarginMs);
  bool started = false;
  auto deadline = Clock::now() + kStartTimeout;
  for (;;) {
    auto answer = call_command_line(bus, line, timeout_ms, stream);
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
Result<std::string> hand_over_locally(const std::string& line, uint64_t delay_ms, int stream) {
  auto folder = LocalInstance::runtime_folder();
  if (!folder) return fail(folder.error());
  bool start = !LocalInstance::is_running(*folder);
  if (start)
    if (auto ok = start_hidden_kelvo(); !ok) return fail(ok.error());
  return LocalInstance::hand_over(*folder, line, std::chrono::milliseconds(delay_ms + kAnswerMarginMs),
                                  start ? std::chrono::milliseconds(kStartTimeout) : std::chrono::seconds(5), stream);
}

}  // namespace

void hold_closed_standard_output() {
  if (fcntl(STDOUT_FILENO, F_GETFL) != -1) return;
  g_stdout_closed = true;
  int null = open("/dev/null", O_WRONLY);  // the lowest free number: standard output's
  if (null >= 0 && null != STDOUT_FILENO) close(null);
}

int run_command_line_client(CliRequest request) {
  // A reader that goes away must become an error to report, not the end of this process.
  std::signal(SIGPIPE, SIG_IGN);

  // The picture for standard output goes straight there: the running Kelvo gets this
  // process's standard output with the request and writes into it.
  const bool to_stdout = request.output == "-";
  const bool stdout_closed = g_stdout_closed || fcntl(STDOUT_FILENO, F_GETFL) == -1;
  if (stdout_closed && to_stdout) {
    print_error(_("Cannot write to standard output: it is closed."));
    return 1;
  }
  if (request.output && !to_stdout) {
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
  const int stream = to_stdout ? STDOUT_FILENO : -1;
  Result<std::string> answer_line = bus ? hand_over_on_bus(bus.get(), line, request.delay_ms, stream)
                                        : hand_over_locally(line, request.delay_ms, stream);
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
  if (answer->text.empty()) return 0;
  // What was done is told on standard output: when that cannot be written, the caller does
  // not know, and the command has failed.
  if (stdout_closed) {
    print_error(_("Cannot write to standard output: it is closed."));
    return 1;
  }
  std::printf("%s\n", answer->text.c_str());
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    print_error(fill(_("Cannot write to standard output: {reason}"), {{"reason", os_text()}}));
    return 1;
  }
  return 0;
}

}  // namespace kelvo::gtk
