#pragma once
#include "app/shared.h"

namespace kelvo {

// What a press of a bound global shortcut does: the screenshot action starts a shot, the
// full-screen action saves the screen. Runs on the shortcut service's thread, so it only
// hands the work to a new thread.
void on_hotkey(App& app, ShortcutAction action);

// Hands every event of the shortcut service to on_hotkey; start-up calls it once, before the
// first shortcut is registered.
void route_hotkeys(App& app);

}  // namespace kelvo
