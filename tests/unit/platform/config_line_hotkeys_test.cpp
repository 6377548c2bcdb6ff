/*
 * Checks that ConfigLineHotkeys gathers bindings and that desktop_setup turns them into config
 * lines for sway or Hyprland.
 */
#include "platform/config_line_hotkeys.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(ConfigLineHotkeys, OffersOneLinePerBoundShortcutInTheCompositorsSyntax) {
  ConfigLineHotkeys sway(ConfigLineHotkeys::Syntax::Sway, "/usr/bin/kelvo");
  ASSERT_TRUE(sway.bind(ShortcutAction::Shot, Shortcut{kAlt | kShift, "X"}));
  ASSERT_TRUE(sway.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  // Refused because the screenshot already has Alt+Shift+X. The refusal leaves the earlier
  // Shift+PrintScreen binding in place, as its line below shows.
  EXPECT_FALSE(sway.bind(ShortcutAction::Full, Shortcut{kAlt | kShift, "X"}));
  DesktopShortcutSetup setup = sway.desktop_setup();
  EXPECT_EQ(setup.desktop, "sway");
  EXPECT_EQ(setup.lines, (std::vector<std::string>{"bindsym Alt+Shift+x exec /usr/bin/kelvo shot",
                                                   "bindsym Shift+Print exec /usr/bin/kelvo full"}));

  // The full-screen shortcut switched off: only the screenshot's line.
  ConfigLineHotkeys hyprland(ConfigLineHotkeys::Syntax::Hyprland, "/usr/bin/kelvo");
  ASSERT_TRUE(hyprland.bind(ShortcutAction::Full, Shortcut{kShift, "PrintScreen"}));
  hyprland.unbind_all();
  ASSERT_TRUE(hyprland.bind(ShortcutAction::Shot, Shortcut{kSuper, "S"}));
  // The line bound before unbind_all is gone, and the key "S" is written in lower case.
  EXPECT_EQ(hyprland.desktop_setup().lines, std::vector<std::string>{"bind = SUPER, s, exec, /usr/bin/kelvo shot"});
}

}  // namespace
}  // namespace kelvo
