#pragma once
// The client side of `kelvo <command>`: it hands the request to the running Kelvo, starting
// Kelvo hidden first when none is running, waits for the answer and prints it.
#include "base/cli_request.h"

namespace kelvo::gtk {

// Call before anything opens a file: when the program was started with standard output
// closed, /dev/null holds its number, so that no descriptor opened later (an event, a socket)
// gets it and receives what was meant for standard output. The client then knows it is closed.
void hold_closed_standard_output();

// Returns the exit status: 0 done (what was done is on standard output), 1 failed (the
// reason is one line on standard error).
int run_command_line_client(CliRequest request);

// Set in the environment of a Kelvo that a client starts: when another Kelvo won the race to
// start meanwhile, that one serves the request and this one ends quietly.
inline constexpr const char* kStartedForCommandVariable = "KELVO_STARTED_FOR_COMMAND";

}  // namespace kelvo::gtk
