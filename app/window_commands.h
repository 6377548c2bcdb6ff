#pragma once
// The small commands that reach outside the program: the About window, the maker's web
// pages, the save folder in the file manager, and the folder picker.
#include <string>

#include "app/shared.h"

namespace kelvo {

// Centres "about" on its monitor, shows and focuses it; each failing step is skipped.
// Nothing happens when the window does not exist. The tray's "About" does the same.
void show_about(App& app);

// The maker's page for "which": "help", "terms", anything else the site's root. The
// tray's "Help" opens link_address("help").
std::string link_address(const std::string& which);

}  // namespace kelvo
