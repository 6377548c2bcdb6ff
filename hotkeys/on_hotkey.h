#pragma once
#include "app/shared.h"

namespace kelvo {

// What a press of a registered global shortcut does: the screenshot shortcut starts a shot,
// the full-screen shortcut saves the screen. Releases and unknown values do nothing. Runs on
// the shortcut service's thread, so it only compares and hands the work to a new thread.
void on_hotkey(App& app, const Shortcut& shortcut, bool pressed);

// Hands every event of the shortcut service to on_hotkey; start-up calls it once, before the
// first shortcut is registered.
void route_hotkeys(App& app);

}  // namespace kelvo
