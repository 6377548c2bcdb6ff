#pragma once
#include <string>

#include "app/shared.h"

namespace kelvo {

// What a press of a bound global shortcut does: the screenshot action starts a shot, the
// full-screen action saves the screen. Runs on the shortcut service's thread, so it only
// hands the work to a new thread.
void on_hotkey(App& app, ShortcutAction action);

// A shortcut the desktop refused (or never answered for) after bind() had accepted it: it no
// longer counts as registered, and the user is told why.
void on_late_hotkey_failure(App& app, ShortcutAction action, const Shortcut& shortcut, const std::string& reason);

// Hands every event of the shortcut service to on_hotkey, and its late failures to
// on_late_hotkey_failure; start-up calls it once, before the first shortcut is registered.
void route_hotkeys(App& app);

}  // namespace kelvo
