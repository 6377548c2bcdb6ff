#pragma once
// Where the page transports hand their calls: a command with the answer's way back, and
// events emitted by pages. Both are called on the main thread.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "base/command.h"

namespace kelvo::gtk {

using CallSink = std::function<void(CommandCall, Responder)>;
using EventSink = std::function<void(const std::string& event, const nlohmann::json& payload)>;
// The largest picture body worth reading for a command (app/body_limit.h).
using BodyLimit = std::function<uint64_t(const std::string& command)>;

// Wraps a responder so that it is answered on the main thread, at most once, and answered with
// an error when the last copy is dropped unanswered (a page promise must always settle).
Responder answer_on_main(std::string command, std::function<void(CommandReply)> deliver);

}  // namespace kelvo::gtk
