#pragma once
// Asking sway over its IPC socket: "the monitor the user is on" is the output sway marks as
// focused.
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kelvo {

// The name of the focused output (e.g. "HEADLESS-2"), asked over the socket at
// `socket_path`; each wait is limited to `limit`.
Result<std::string> sway_focused_output(const std::string& socket_path,
                                        std::chrono::milliseconds limit = std::chrono::milliseconds(2000));
// The same over $SWAYSOCK.
Result<std::string> sway_focused_output();

// Sway's answer (its JSON text) to a message of `type` without payload.
Result<std::string> sway_ipc_ask(const std::string& socket_path, uint32_t type,
                                 std::chrono::milliseconds limit = std::chrono::milliseconds(2000));

// The wire parts, for tests: a request of `type` with `payload`, and the focused output's
// name in a GET_OUTPUTS reply.
inline constexpr uint32_t kSwayGetTree = 4;
inline constexpr uint32_t kSwayGetOutputs = 3;
std::string sway_ipc_message(uint32_t type, std::string_view payload);
Result<std::string> focused_output_in(std::string_view get_outputs_reply);

}  // namespace kelvo
