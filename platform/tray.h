#pragma once
// The icon next to the clock. The back-end shows the icon, tooltip and menu, and reports
// menu choices and icon clicks; what they do is decided in app/tray_menu.
#include <functional>
#include <string>
#include <vector>

#include "app/tray_menu.h"

namespace kelvo {

struct TraySpec {
  std::string tooltip;
  std::vector<TrayMenuEntry> menu;
  std::function<void(const std::string& id)> on_menu;
  std::function<void(const TrayIconEvent& event)> on_icon;
};

class Tray {
 public:
  virtual ~Tray() = default;
  // Turns a menu entry on or off; may be called from any thread.
  virtual void set_enabled(const std::string& id, bool enabled) = 0;
};

}  // namespace kelvo
