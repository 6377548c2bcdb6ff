/*
 * Turns one request line from a client into a capture, a save or a shown window, and sends one
 * answer line back. answer_hand_over decodes the line, wraps the sender in a shared AnswerOnce and
 * calls carry_out, which picks the action by command name. Captures and saves get a reply callback
 * that holds the guard, so the answer may come after both functions have returned.
 */
#include "app/cli_requests.h"

#include <atomic>
#include <exception>
#include <memory>

#include "app/startup.h"
#include "base/translate.h"
#include "capture/shot.h"
#include "output/full_save.h"
#include "output/last_area.h"

namespace kelvo {

void carry_out(App& app, const CliRequest& request, UniqueFd stream, std::function<void(HandOverAnswer)> answer) {
  auto reply = [answer](Result<std::string> outcome) {
    answer(outcome ? HandOverAnswer{true, *outcome} : HandOverAnswer{false, outcome.error()});
  };
  const std::string& command = request.command;
  if (command == "window" && !app.services.window_list) {
    answer({false, _("Windows cannot be picked on this desktop.")});
  } else if (command == "shot" || command == "window") {
    start_capture(
        app, CaptureRequest{.countdown_ms = request.delay_ms, .select_window = command == "window", .done = reply});
  } else if (command == "full") {
    FullSaveRequest save{.monitor = request.monitor, .countdown_ms = request.delay_ms, .done = reply};
    if (request.output == "-") {
      // Refused before anything starts, so no countdown runs for a picture that has nowhere to go.
      if (!stream) return answer({false, _("The request asks for standard output but hands none over.")});
      save.stream = std::make_shared<UniqueFd>(std::move(stream));
    } else {
      save.path = request.output;
    }
    start_full_save(app, std::move(save));
  } else if (command == "last") {
    start_last_area(app, request.save, reply);
  } else if (command == "show") {
    show_app_window(app, "home");
    answer({true, ""});
  } else {
    answer({false, "Unknown command \"" + command + "\"."});
  }
}

namespace {

// Sends the first answer only, and an error when the last copy goes unanswered: the client
// waits for exactly one line.
class AnswerOnce {
 public:
  explicit AnswerOnce(std::function<void(std::string)> send) : send_(std::move(send)) {}
  AnswerOnce(const AnswerOnce&) = delete;
  AnswerOnce& operator=(const AnswerOnce&) = delete;
  ~AnswerOnce() {
    if (!answered_.exchange(true)) send_(encode_answer({false, _("Kelvo dropped the request without answering.")}));
  }
  void operator()(const HandOverAnswer& answer) {
    // exchange returns the old value, so of several threads answering at once only the first sees
    // false and sends.
    if (!answered_.exchange(true)) send_(encode_answer(answer));
  }

 private:
  std::function<void(std::string)> send_;
  std::atomic<bool> answered_{false};
};

}  // namespace

void answer_hand_over(App& app, std::string_view request_line, UniqueFd stream,
                      std::function<void(std::string)> send) {
  // Made before decoding, so an unreadable line and an exception answer through the same guard. If
  // carry_out answered and then threw, the catch below sends nothing more.
  auto once = std::make_shared<AnswerOnce>(std::move(send));
  auto request = decode_request(request_line);
  if (!request) return (*once)({false, request.error()});
  try {
    carry_out(app, *request, std::move(stream), [once](HandOverAnswer answer) { (*once)(answer); });
  } catch (const std::exception& e) {
    (*once)({false, std::string("Kelvo could not take the request: ") + e.what()});
  }
}

}  // namespace kelvo
