#pragma once
// The windows Kelvo makes, as data: sizes are logical pixels.
#include <optional>
#include <string>

#include "base/translate.h"

namespace kelvo::gtk {

struct WindowSpec {
  std::string label;
  std::string page;  // file below kelvo://app/
  std::string title;
  int width = 0, height = 0;
  std::optional<std::pair<int, int>> min_size;
  bool resizable = true;
  bool minimize_maximize = true;  // the title bar's minimize and maximize buttons
  bool decorated = true;
  bool keep_above = false;
  bool skip_taskbar = false;
  bool editor = false;  // editor views keep their timers running while hidden
};

inline WindowSpec main_window_spec() {
  return {.label = "main", .page = "index.html", .title = "Kelvo", .width = 520, .height = 560,
          .min_size = std::pair{460, 520}};
}

inline WindowSpec about_window_spec() {
  return {.label = "about",
          .page = "about.html",
          .title = _("About Kelvo"),
          .width = 380,
          .height = 400,
          .resizable = false,
          .minimize_maximize = false};
}

inline WindowSpec editor_window_spec(std::size_t index) {
  return {.label = "overlay-" + std::to_string(index), .page = "overlay.html", .title = _("Kelvo editor"), .width = 800,
          .height = 600, .resizable = false, .minimize_maximize = false, .decorated = false, .keep_above = true,
          .skip_taskbar = true, .editor = true};
}

}  // namespace kelvo::gtk
