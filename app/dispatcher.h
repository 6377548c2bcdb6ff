#pragma once
// The single entry for page calls. The transport (platform/gtk) builds a CommandCall and
// hands a Responder; the dispatcher answers it exactly once, possibly from a worker thread.
#include "base/command.h"
#include "app/command_table.h"
#include "app/shared.h"

namespace kelvo {

// Dispatches through the program's command table.
void dispatch(App& app, CommandCall call, Responder respond);

// Dispatches through a given table (tests use small tables of their own).
void dispatch_with(const CommandTable& table, App& app, CommandCall call, Responder respond);

}  // namespace kelvo
