#pragma once
// Which desktop the session runs, so texts can name the settings that hold a key there.
#include <string>

namespace kelvo {

// The desktop of $XDG_CURRENT_DESKTOP, a colon-separated list of names, most specific first
// ("ubuntu:GNOME", "Budgie:GNOME", "KDE", "XFCE"): the first name that is GNOME, KDE or XFCE
// in any letter case decides, as "gnome", "kde" or "xfce"; otherwise "other" (also unset or empty).
std::string desktop_family(const char* xdg_current_desktop);

}  // namespace kelvo
