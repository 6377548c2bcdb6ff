#pragma once
// `kelvo <command>` over the session bus: the running Kelvo serves two methods beside the
// application's own name, Run(request line) → answer line, in the hand-over's JSON
// (base/hand_over.h), and RunWithStream(request line, descriptor) → answer line for a request
// that writes to the client's standard output. The answer comes when the request is done,
// however long that takes.
#include <gio/gio.h>

#include <expected>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "base/unique_fd.h"

namespace kelvo::gtk {

inline constexpr const char* kCommandLineBusName = "com.maelwick.kelvo";

class CommandLineService {
 public:
  // Answers a request line by calling `send` once with the answer line, from any thread.
  // `stream` is the descriptor that came with it, if one did.
  using Handler =
      std::function<void(const std::string& request, UniqueFd stream, std::function<void(std::string)> send)>;

  // Serves the method on `bus` (the application's connection) until destroyed; the handler
  // runs on the main thread.
  static Result<std::unique_ptr<CommandLineService>> serve(GDBusConnection* bus, Handler handler);
  ~CommandLineService();
  CommandLineService(const CommandLineService&) = delete;
  CommandLineService& operator=(const CommandLineService&) = delete;

 private:
  CommandLineService(GDBusConnection* bus, Handler handler);
  GDBusConnection* bus_;
  Handler handler_;
  unsigned object_id_ = 0;
};

// Why a call found no one to take it.
enum class BusCallFailure {
  kNotRunning,  // nobody owns the name: Kelvo is not running
  kNotServing,  // the name is owned but the method is not there (yet): Kelvo is starting
  kOther,       // anything else; the text says what
};

struct BusCallError {
  BusCallFailure kind = BusCallFailure::kOther;
  std::string text;
};

// Calls Run (RunWithStream with a `stream` descriptor, of which the running Kelvo gets a copy)
// on the running Kelvo and waits up to `timeout_ms` for the answer line. Never starts Kelvo
// through the bus.
std::expected<std::string, BusCallError> call_command_line(GDBusConnection* bus, const std::string& request,
                                                           int timeout_ms, int stream = -1);

}  // namespace kelvo::gtk
