#pragma once
#include "app/shared.h"

namespace kelvo {

// Saves the monitor under the pointer straight into the save folder as PNG or JPEG, on its
// own thread, and returns at once. Dropped silently while another capture or save holds
// `busy`. Tells the user "Saved: {path}", or "Could not take the screenshot. {why}".
void start_full_save(App& app);

}  // namespace kelvo
