#pragma once
// The tray's menu and what its entries and the icon's clicks do. The platform tray
// (platform/gtk) only shows the menu and reports clicks; the decisions live here.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/tray.h"

namespace kelvo {

// Top to bottom; ids are what the menu handler receives.
const std::vector<TrayMenuEntry>& tray_menu();

// "Copy last area again": off until an area has been copied or saved from the editor.
inline constexpr const char* kCopyLastAreaEntry = "again";

// What the tray can ask of the rest of the program; start-up wires these.
struct TrayActions {
  std::function<void(uint64_t delay_ms)> start_capture;
  std::function<void(const std::string& view)> show_app_window;
  std::function<void()> show_about;
  std::function<void()> open_help;  // failures are ignored
  std::function<void(int status)> quit;
  std::function<void(uint64_t countdown_ms)> start_countdown_capture;
  std::function<void()> copy_last_area;
};

// Every entry acts by its exact id; anything else does nothing.
void on_tray_menu(const TrayActions& actions, const std::string& id);

// Only a left click released over the icon takes a screenshot (after 250 ms, so the
// tray's own pop-ups are gone); everything else is left to the tray's own rules.
void on_tray_icon(const TrayActions& actions, const TrayIconEvent& event);

}  // namespace kelvo
