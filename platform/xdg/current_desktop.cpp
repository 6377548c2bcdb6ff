/*
 * Picks the first known desktop name from a colon-separated list, comparing lower-cased copies.
 */
#include "platform/xdg/current_desktop.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace kelvo {

std::string desktop_family(const char* xdg_current_desktop) {
  std::string_view rest = xdg_current_desktop ? xdg_current_desktop : "";
  while (!rest.empty()) {
    std::size_t colon = rest.find(':');
    std::string name(rest.substr(0, colon));
    // Without a colon this was the last name, and the emptied rest ends the loop.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name == "gnome" || name == "kde" || name == "xfce") return name;
  }
  return "other";
}

}  // namespace kelvo
