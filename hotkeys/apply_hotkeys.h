#pragma once
// Registering the two global shortcuts from a settings record, and pausing them while the
// app page records a new one.
#include <utility>

#include "app/shared.h"
#include "settings/settings.h"

namespace kelvo {

// Unregisters everything, registers the switched-on shortcuts of `settings` (screenshot first),
// records what was registered in Shared::hotkeys and answers {shotOk, fullOk}. A switched-off
// shortcut counts as OK; one that does not parse or cannot be registered does not.
std::pair<bool, bool> apply_hotkeys(App& app, const Settings& settings);

// on = true unregisters both shortcuts but keeps Shared::hotkeys, so the state report goes on
// showing the last registration; on = false registers the live settings' shortcuts again.
void pause_hotkeys(App& app, bool on);

}  // namespace kelvo
