#pragma once
// The icon next to the clock. The back-end shows the icon, tooltip and menu, and reports
// menu choices and icon clicks; what they do is decided by the program (app/tray_menu).
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelvo {

// One line of the menu.
struct TrayMenuEntry {
  std::string id;    // empty for the separator line
  std::string text;  // empty for the separator line
  bool enabled = true;  // at start; the program turns entries on and off later
  bool separator() const { return id.empty(); }
};

// What happened to the icon itself.
enum class TrayEventKind { Click, DoubleClick, Enter, Move, Leave };
enum class TrayButton { Left, Right, Middle, None };
enum class TrayButtonState { Up, Down, None };

struct TrayIconEvent {
  TrayEventKind kind = TrayEventKind::Click;
  TrayButton button = TrayButton::None;
  TrayButtonState state = TrayButtonState::None;
};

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
  // Whether something on the desktop shows the icon; none until the desktop has answered.
  // Any thread.
  virtual std::optional<bool> icon_shown() const = 0;
};

}  // namespace kelvo
