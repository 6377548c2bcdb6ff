#pragma once
// The running Kelvo's side of `kelvo <command>`: a request read from the hand-over is carried
// out and answered once.
#include <functional>
#include <string>
#include <string_view>

#include "base/cli_request.h"
#include "base/hand_over.h"
#include "app/shared.h"

namespace kelvo {

// Starts what the request asks and returns at once; `answer` is called exactly once, from
// any thread, when it is done or has failed.
void carry_out(App& app, const CliRequest& request, std::function<void(HandOverAnswer)> answer);

// Reads a request line as it came over the hand-over and carries it out; `send` gets the
// answer line, once. Unreadable requests are answered with what is wrong with them.
void answer_hand_over(App& app, std::string_view request_line, std::function<void(std::string)> send);

}  // namespace kelvo
