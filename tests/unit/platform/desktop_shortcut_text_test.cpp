/*
 * Checks how one shortcut is spelled for GNOME, sway and Hyprland, and how the program's path is
 * quoted in the command they run. Each text is parsed once and the same value goes to all three
 * formatters.
 */
#include "platform/desktop_shortcut_text.h"

#include <gtest/gtest.h>

#include "hotkeys/shortcut_text.h"

namespace kelvo {
namespace {

TEST(DesktopShortcutText, EachDesktopSpellsTheShortcutItsOwnWay) {
  struct Case {
    const char* text;
    const char* gnome;
    const char* sway;
    // The modifiers have a field of their own, which stays as an empty place before the comma when
    // there are none: "bind = , Print".
    const char* hyprland;
  };
  const std::string command = "/usr/bin/kelvo shot";
  for (const Case& c : {
           Case{"Alt+Shift+X", "<Alt><Shift>x", "bindsym Alt+Shift+x exec /usr/bin/kelvo shot",
                "bind = ALT SHIFT, x, exec, /usr/bin/kelvo shot"},
           Case{"Shift+PrintScreen", "<Shift>Print", "bindsym Shift+Print exec /usr/bin/kelvo shot",
                "bind = SHIFT, Print, exec, /usr/bin/kelvo shot"},
           Case{"PrintScreen", "Print", "bindsym Print exec /usr/bin/kelvo shot",
                "bind = , Print, exec, /usr/bin/kelvo shot"},
           Case{"Super+Ctrl+PageDown", "<Control><Super>Page_Down", "bindsym Ctrl+Mod4+Page_Down exec /usr/bin/kelvo shot",
                "bind = CTRL SUPER, Page_Down, exec, /usr/bin/kelvo shot"},
           Case{"Ctrl+F12", "<Control>F12", "bindsym Ctrl+F12 exec /usr/bin/kelvo shot",
                "bind = CTRL, F12, exec, /usr/bin/kelvo shot"},
           Case{"Ctrl+Alt+Enter", "<Control><Alt>Return", "bindsym Ctrl+Alt+Return exec /usr/bin/kelvo shot",
                "bind = CTRL ALT, Return, exec, /usr/bin/kelvo shot"},
           Case{"Ctrl+7", "<Control>7", "bindsym Ctrl+7 exec /usr/bin/kelvo shot",
                "bind = CTRL, 7, exec, /usr/bin/kelvo shot"},
       }) {
    // The typed order of modifiers does not carry over: Super+Ctrl+PageDown comes out with Ctrl
    // first in all three, and sway calls Super Mod4.
    auto shortcut = parse_shortcut(c.text);
    ASSERT_TRUE(shortcut) << c.text;
    EXPECT_EQ(gnome_accelerator(*shortcut), c.gnome) << c.text;
    EXPECT_EQ(sway_binding_line(*shortcut, command), c.sway) << c.text;
    EXPECT_EQ(hyprland_binding_line(*shortcut, command), c.hyprland) << c.text;
  }
}

TEST(DesktopShortcutText, EveryKeyTheParserKnowsHasAKeyboardName) {
  // Goes through the parser's own list, so a key added there without a keyboard name fails here.
  for (const std::string& key : shortcut_key_names()) EXPECT_NE(keysym_name(key), "") << key;
  // An unknown key gives an empty text, not "<Control>" alone.
  EXPECT_EQ(gnome_accelerator(Shortcut{kCtrl, "Nonsense"}), "");
}

TEST(DesktopShortcutText, ProgramPathsAreQuotedForTheShellOnlyWhenNeeded) {
  EXPECT_EQ(desktop_command("/usr/bin/kelvo", ShortcutAction::Full), "/usr/bin/kelvo full");
  EXPECT_EQ(desktop_command("/home/me/My Apps/kelvo", ShortcutAction::Shot), "'/home/me/My Apps/kelvo' shot");
  // Nothing can be escaped inside single quotes in a shell, so the quoting closes, adds \' and
  // opens again: it's becomes 'it'\''s'.
  EXPECT_EQ(desktop_command("/opt/it's/kelvo", ShortcutAction::Shot), "'/opt/it'\\''s/kelvo' shot");
}

}  // namespace
}  // namespace kelvo
