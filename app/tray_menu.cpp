/*
 * Turns menu ids and icon clicks into calls on the TrayActions passed in. tray_menu() supplies the
 * ids and on_tray_menu compares them again as text, so a new entry needs a branch there too.
 */
#include "app/tray_menu.h"

#include "base/translate.h"

namespace kelvo {

namespace {
constexpr uint64_t kTrayCaptureDelayMs = 250;
constexpr uint64_t kTrayCountdownMs = 3000;
}

const std::vector<TrayMenuEntry>& tray_menu() {
  // Built on the first call and then kept, so the labels stay in the language active at that
  // moment; start_language() has to run before it.
  static const std::vector<TrayMenuEntry> menu = {
      {"shot", _("Take a screenshot")},
      {"delay", _("Screenshot in 3 seconds")},
      {kCopyLastAreaEntry, _("Copy last area again"), false},
      {"open", _("Open Kelvo")},
      {"options", _("Options")},
      {"about", _("About")},
      {"help", _("Help")},
      {"", ""},
      {"quit", _("Quit")},
  };
  return menu;
}

void on_tray_menu(const TrayActions& actions, const std::string& id) {
  if (id == "shot") {
    actions.start_capture(kTrayCaptureDelayMs);
  } else if (id == "delay") {
    actions.start_countdown_capture(kTrayCountdownMs);
  } else if (id == kCopyLastAreaEntry) {
    actions.copy_last_area();
  } else if (id == "open") {
    actions.show_app_window("home");
  } else if (id == "options") {
    actions.show_app_window("options");
  } else if (id == "about") {
    actions.show_about();
  } else if (id == "help") {
    actions.open_help();
  } else if (id == "quit") {
    actions.quit(0);
  }
}

void on_tray_icon(const TrayActions& actions, const TrayIconEvent& event) {
  // Asking for Up leaves the press out, so one click starts one capture.
  if (event.kind == TrayEventKind::Click && event.button == TrayButton::Left && event.state == TrayButtonState::Up)
    actions.start_capture(kTrayCaptureDelayMs);
}

}  // namespace kelvo
