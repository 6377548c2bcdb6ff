#pragma once
// The hand-over between `kelvo <command>` and the running Kelvo: one line of JSON each way,
// on the session bus or the local socket alike.
//
//   request (version 1): {"version":1,"command":"full","delayMs":1500,"monitor":"all",
//                         "output":"/home/me/a.png"}
//     "command" is "show", "shot", "full", "window" or "last". "delayMs" (shot, full,
//     window), "monitor" ("pointer", "all" or a monitor number; full), "output" (an absolute
//     path ending in .png, .jpg or .jpeg, or "-": the client's standard output, handed over
//     beside the line as a descriptor; full) and "save" (a boolean; last) may be left out.
//     Nothing else may be there.
//   answer: {"ok":true,"text":"/home/me/a.png"}; "text" is what the client prints, on
//     standard output when ok, else on standard error. Every request is answered once.
#include <string>
#include <string_view>

#include "base/cli_request.h"
#include "base/result.h"

namespace kelvo {

constexpr int kHandOverVersion = 1;
// Longer requests are refused unread: a real one is a few hundred bytes.
constexpr std::size_t kMaxHandOverBytes = 64 * 1024;

struct HandOverAnswer {
  bool ok = false;
  std::string text;
  bool operator==(const HandOverAnswer&) const = default;
};

std::string encode_request(const CliRequest& request);
// Refuses anything but a well-formed version 1 request; the error says what is wrong.
Result<CliRequest> decode_request(std::string_view text);

std::string encode_answer(const HandOverAnswer& answer);
Result<HandOverAnswer> decode_answer(std::string_view text);

}  // namespace kelvo
