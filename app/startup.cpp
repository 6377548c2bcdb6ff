/*
 * Reacts to requests to show or close windows and readies the editor windows ahead of use, working
 * through the App's services. The label alone decides what a close does, so editor labels must
 * keep their prefix.
 */
#include "app/startup.h"

#include <algorithm>

#include "capture/shot.h"
#include "platform/window_shell.h"

namespace kelvo {
namespace {

bool is_editor_label(const std::string& label) { return label.size() >= 8 && label.starts_with("overlay-"); }

}  // namespace

void show_app_window(App& app, const std::string& view) {
  auto& windows = *app.services.windows;
  if (!windows.exists("main")) return;
  (void)windows.unminimize("main");
  (void)windows.show("main");
  (void)windows.focus("main");
  (void)windows.emit("view", nlohmann::json(view));
}

void on_close_request(App& app, const std::string& label) {
  if (is_editor_label(label)) {
    end_shot(app);
    return;
  }
  (void)app.services.windows->hide(label);
}

bool started_hidden(const std::vector<std::string>& args) {
  // The min keeps the search inside an empty vector, where begin() + 1 would pass the end.
  return std::ranges::find(args.begin() + std::min<std::size_t>(1, args.size()), args.end(), "--hidden") != args.end();
}

void prepare_editor_windows(App& app) {
  std::size_t monitors = 1;
  if (app.services.display)
    if (auto listed = app.services.display->monitors(); listed && !listed->empty()) monitors = listed->size();
  // The count is copied but the App is held by reference, so it must outlive this thread.
  app.services.threads->spawn([&app, monitors] {
    for (std::size_t i = 0; i < monitors; ++i) (void)ensure_editor_window(app, i);
    app.services.windows->editors_unused();
  });
}

}  // namespace kelvo
