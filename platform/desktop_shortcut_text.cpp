/*
 * Builds the text that makes a desktop run Kelvo on a key. desktop_command makes the command,
 * which the caller passes to the sway or Hyprland line; gnome_accelerator spells the keys alone.
 * All three spellings take the key from keysym_name and walk kModifiers, so modifiers come out in
 * that table's order.
 */
#include "platform/desktop_shortcut_text.h"

#include <utility>

namespace kelvo {

namespace {

// The modifiers in one fixed order, each with its name in the three syntaxes.
struct ModifierNames {
  Modifier bit;
  const char* gnome;
  const char* sway;
  const char* hyprland;
};
constexpr ModifierNames kModifiers[] = {
    {kCtrl, "<Control>", "Ctrl", "CTRL"},
    {kAlt, "<Alt>", "Alt", "ALT"},
    {kShift, "<Shift>", "Shift", "SHIFT"},
    {kSuper, "<Super>", "Mod4", "SUPER"},
};

// An allowlist: a character not named here, such as a space or $, leads to quoting. Empty text
// counts as unsafe too, so it becomes '' and not a missing word.
bool shell_safe(const std::string& text) {
  for (char c : text) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '.' || c == '_' || c == '-' || c == '+' || c == ',' || c == ':' || c == '@';
    if (!plain) return false;
  }
  return !text.empty();
}

std::string shell_quote(const std::string& text) {
  if (shell_safe(text)) return text;
  std::string out = "'";
  // A single-quoted string cannot contain its own quote, so each one closes the string, adds an
  // escaped quote and opens it again: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

}  // namespace

std::string desktop_command(const std::string& program, ShortcutAction action) {
  // Only the path is quoted; with the action inside the quotes the shell would take both as one
  // program name.
  return shell_quote(program) + (action == ShortcutAction::Shot ? " shot" : " full");
}

std::string keysym_name(const std::string& key) {
  // Letters are stored in upper case but their keysyms are lower case here: an upper-case keysym
  // would stand for the shifted letter.
  if (key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z') return std::string(1, char(key[0] - 'A' + 'a'));
  if (key.size() == 1 && key[0] >= '0' && key[0] <= '9') return key;
  // F and digits only, as in F5 or F12; a lone F was already returned as a letter above.
  if (key.size() >= 2 && key[0] == 'F' && key.find_first_not_of("0123456789", 1) == std::string::npos) return key;
  static const std::pair<const char*, const char*> kNamed[] = {
      {"PrintScreen", "Print"}, {"Space", "space"},         {"Insert", "Insert"},       {"Home", "Home"},
      {"End", "End"},           {"PageUp", "Page_Up"},      {"PageDown", "Page_Down"},  {"Delete", "Delete"},
      {"Pause", "Pause"},       {"ScrollLock", "Scroll_Lock"}, {"Tab", "Tab"},         {"Enter", "Return"},
      {"Escape", "Escape"},     {"Backspace", "BackSpace"}, {"Up", "Up"},               {"Down", "Down"},
      {"Left", "Left"},         {"Right", "Right"},
  };
  for (auto& [name, sym] : kNamed)
    if (key == name) return sym;
  return {};
}

std::string gnome_accelerator(const Shortcut& shortcut) {
  const std::string key = keysym_name(shortcut.key);
  if (key.empty()) return {};
  std::string out;
  for (const ModifierNames& m : kModifiers)
    if (shortcut.modifiers & m.bit) out += m.gnome;
  return out + key;
}

std::string sway_binding_line(const Shortcut& shortcut, const std::string& command) {
  std::string keys;
  // Each modifier brings its own plus sign, so a bare key gives "bindsym Print exec ...".
  for (const ModifierNames& m : kModifiers)
    if (shortcut.modifiers & m.bit) keys += std::string(m.sway) + "+";
  return "bindsym " + keys + keysym_name(shortcut.key) + " exec " + command;
}

std::string hyprland_binding_line(const Shortcut& shortcut, const std::string& command) {
  std::string mods;
  // The space goes only between names. Without modifiers the field stays empty but its comma
  // remains: "bind = , Print, exec, ...".
  for (const ModifierNames& m : kModifiers)
    if (shortcut.modifiers & m.bit) mods += (mods.empty() ? "" : " ") + std::string(m.hyprland);
  return "bind = " + mods + ", " + keysym_name(shortcut.key) + ", exec, " + command;
}

}  // namespace kelvo
