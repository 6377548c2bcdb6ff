/*
 * Runs desktop_family over colon-separated desktop lists: the earliest known name wins, xfce
 * counts in either case, a longer name such as GNOME-Flashback is no match, and unknown, empty or
 * null input gives "other".
 */
#include "platform/xdg/current_desktop.h"

#include <gtest/gtest.h>

namespace kelvo {
namespace {

TEST(CurrentDesktop, TheFirstKnownNameOfTheListDecides) {
  struct Case {
    const char* variable;
    const char* family;
  };
  for (auto [variable, family] : std::initializer_list<Case>{
           {"GNOME", "gnome"},
           {"ubuntu:GNOME", "gnome"},
           {"Budgie:GNOME", "gnome"},
           {"KDE", "kde"},
           {"XFCE", "xfce"},
           {"xfce", "xfce"},
           {"KDE:GNOME", "kde"},
           {"X-Cinnamon", "other"},
           {"GNOME-Flashback:Unity", "other"},
           {"", "other"},
           {":", "other"},
           {nullptr, "other"},
       }) {
    EXPECT_EQ(desktop_family(variable), family) << (variable ? variable : "(unset)");
  }
}

}  // namespace
}  // namespace kelvo
