#pragma once
// How desktops that run a command on a key of their own spell Kelvo's shortcuts and commands:
// GNOME's accelerators ("<Shift><Alt>x"), sway's and Hyprland's configuration lines.
#include <string>

#include "platform/services.h"

namespace kelvo {

// The command the desktop runs for an action: the program's absolute path, quoted for a shell
// when it needs it, and "shot" or "full".
std::string desktop_command(const std::string& program, ShortcutAction action);

// The key's name as keyboard layouts call it ("x", "Print", "Page_Up"); empty for an unknown key.
std::string keysym_name(const std::string& key);

// "<Control><Alt>x" as GNOME's keyboard settings take it; empty when the key is unknown.
std::string gnome_accelerator(const Shortcut& shortcut);

// "bindsym Ctrl+Alt+x exec /usr/bin/kelvo shot" for sway's configuration.
std::string sway_binding_line(const Shortcut& shortcut, const std::string& command);

// "bind = CTRL ALT, x, exec, /usr/bin/kelvo shot" for Hyprland's configuration.
std::string hyprland_binding_line(const Shortcut& shortcut, const std::string& command);

}  // namespace kelvo
