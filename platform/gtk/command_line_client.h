#pragma once
// The client side of `kelvo <command>`: it hands the request to the running Kelvo, starting
// Kelvo hidden first when none is running, waits for the answer and prints it.
#include "base/cli_request.h"

namespace kelvo::gtk {

// Returns the exit status: 0 done (what was done is on standard output), 1 failed (the
// reason is one line on standard error).
int run_command_line_client(CliRequest request);

// Set in the environment of a Kelvo that a client starts: when another Kelvo won the race to
// start meanwhile, that one serves the request and this one ends quietly.
inline constexpr const char* kStartedForCommandVariable = "KELVO_STARTED_FOR_COMMAND";

}  // namespace kelvo::gtk
