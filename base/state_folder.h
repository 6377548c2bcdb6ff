#pragma once
// The folder of this user's own that Kelvo keeps state in: "$XDG_STATE_HOME/com.maelwick.kelvo",
// else "~/.local/state/com.maelwick.kelvo". It lives in the user's home, where no other user
// can put anything first, unlike the shared temporary folder.
#include <string>

#include "base/result.h"

namespace kelvo {

// The path, made from the environment alone (safe to compute before anything else runs);
// empty when neither an absolute XDG_STATE_HOME nor an absolute HOME is set.
std::string state_folder_path();

// Creates `folder` and each missing parent, new ones 0700, with calls that are safe in a
// signal handler (no allocation). False when it is not there afterwards.
bool make_private_folders(const char* folder);

// The state folder, made when missing; the error says why it cannot be.
Result<std::string> ensure_state_folder();

}  // namespace kelvo
