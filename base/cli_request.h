#pragma once
// What `kelvo <command>` asks of the running Kelvo, once read from the command line and again
// after it has travelled over the hand-over (base/hand_over.h).
#include <cstdint>
#include <optional>
#include <string>

namespace kelvo {

// Which monitor a full-screen save takes.
struct MonitorPick {
  enum Kind { Pointer, All, Index };
  Kind kind = Pointer;
  uint32_t index = 0;  // for Index: the monitor's place in the capture order, from 0
  bool operator==(const MonitorPick&) const = default;
};

struct CliRequest {
  // "show" (a plain second start: bring the app window forward), "shot", "full", "window"
  // or "last".
  std::string command = "show";
  uint64_t delay_ms = 0;  // shot, full, window: the countdown before the capture
  MonitorPick monitor;    // full
  // full: the file to write, as typed ("-": standard output). What travels to the running
  // Kelvo is an absolute path, or "-" with the client's standard output beside it.
  std::optional<std::string> output;
  bool save = false;  // last: save instead of copy
  bool operator==(const CliRequest&) const = default;
};

// The longest delay accepted, in seconds: longer ones are typing mistakes, not plans.
constexpr uint64_t kMaxDelaySeconds = 600;

}  // namespace kelvo
