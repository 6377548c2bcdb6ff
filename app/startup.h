#pragma once
// Start-up and the behaviour that keeps Kelvo alive next to the clock: the app window is
// brought forward on demand, closing a window only hides it, a second start shows "main".
#include <string>
#include <vector>

#include "app/shared.h"

namespace kelvo {

// Restores, shows and focuses "main", then tells its page which view to show ("home" or
// "options"). Window failures are skipped; nothing is reported.
void show_app_window(App& app, const std::string& view);

// The user asked to close a window: editor windows end the shot, the others hide.
void on_close_request(App& app, const std::string& label);

// True when an argument (after the program name) is exactly "--hidden".
bool started_hidden(const std::vector<std::string>& args);

// Prepares one hidden editor window per monitor (one when the monitors cannot be listed),
// on a thread of its own so the first screenshot opens without delay. Failures are ignored.
void prepare_editor_windows(App& app);

}  // namespace kelvo
