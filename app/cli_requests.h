#pragma once
// The running Kelvo's side of `kelvo <command>`: a request read from the hand-over is carried
// out and answered once.
#include <functional>
#include <string>
#include <string_view>

#include "base/cli_request.h"
#include "base/hand_over.h"
#include "base/unique_fd.h"
#include "app/shared.h"

namespace kelvo {

// Starts what the request asks and returns at once; `answer` is called exactly once, from
// any thread, when it is done or has failed. `stream` is where an output of "-" goes.
void carry_out(App& app, const CliRequest& request, UniqueFd stream, std::function<void(HandOverAnswer)> answer);

// Reads a request line as it came over the hand-over and carries it out; `send` gets the
// answer line, once. Unreadable requests are answered with what is wrong with them. `stream`
// is the descriptor that came beside the line, if one did.
void answer_hand_over(App& app, std::string_view request_line, UniqueFd stream,
                      std::function<void(std::string)> send);

}  // namespace kelvo
