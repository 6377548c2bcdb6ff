#include "hotkeys/on_hotkey.h"

#include "base/step_timing.h"
#include "hotkeys/shortcut_actions.h"

namespace kelvo {

void on_hotkey(App& app, ShortcutAction action) {
  step_timing("shortcut pressed");
  switch (action) {
    case ShortcutAction::Shot: shortcut_takes_shot(app); return;
    case ShortcutAction::Full: shortcut_saves_screen(app); return;
  }
}

void route_hotkeys(App& app) {
  app.services.hotkeys->set_handler([&app](ShortcutAction action) { on_hotkey(app, action); });
}

}  // namespace kelvo
