#include "app/cli_requests.h"

#include "app/startup.h"
#include "capture/shot.h"
#include "output/full_save.h"
#include "output/last_area.h"

namespace kelvo {

void carry_out(App& app, const CliRequest& request, std::function<void(HandOverAnswer)> answer) {
  auto reply = [answer](Result<std::string> outcome) {
    answer(outcome ? HandOverAnswer{true, *outcome} : HandOverAnswer{false, outcome.error()});
  };
  const std::string& command = request.command;
  if (command == "shot" || command == "window") {
    start_capture(app, CaptureRequest{.countdown_ms = request.delay_ms,
                                      .select_window = command == "window",
                                      .done = reply});
  } else if (command == "full") {
    start_full_save(app, FullSaveRequest{request.monitor, request.output, request.delay_ms, reply});
  } else if (command == "last") {
    start_last_area(app, request.save, reply);
  } else if (command == "show") {
    show_app_window(app, "home");
    answer({true, ""});
  } else {
    answer({false, "Unknown command \"" + command + "\"."});
  }
}

void answer_hand_over(App& app, std::string_view request_line, std::function<void(std::string)> send) {
  auto request = decode_request(request_line);
  if (!request) {
    send(encode_answer({false, request.error()}));
    return;
  }
  carry_out(app, *request, [send](HandOverAnswer answer) { send(encode_answer(answer)); });
}

}  // namespace kelvo
