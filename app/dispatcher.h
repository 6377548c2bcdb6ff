#pragma once
// The single entry for page calls. The transport (platform/gtk) builds a CommandCall and
// hands a Responder; the dispatcher answers it exactly once, possibly from a worker thread.
#include "app/command.h"
#include "app/shared.h"

namespace kelvo {

void dispatch(App& app, CommandCall call, Responder respond);

}  // namespace kelvo
