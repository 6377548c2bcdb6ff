#include "hotkeys/on_hotkey.h"

#include "app/step_timing.h"
#include "hotkeys/shortcut_actions.h"

namespace kelvo {

void on_hotkey(App& app, const Shortcut& shortcut, bool pressed) {
  if (!pressed) return;
  step_timing("shortcut pressed");
  enum class Which { kNone, kShot, kFull };
  auto which = app.shared.hotkeys.with_locked([&](RegisteredHotkeys& h) {
    if (h.shot == shortcut) return Which::kShot;
    if (h.full == shortcut) return Which::kFull;
    return Which::kNone;
  });
  if (!which) return;  // poisoned: presses are ignored
  if (*which == Which::kShot) shortcut_takes_shot(app);
  if (*which == Which::kFull) shortcut_saves_screen(app);
}

void route_hotkeys(App& app) {
  app.services.hotkeys->set_handler([&app](const Shortcut& shortcut, bool pressed) {
    if (pressed) on_hotkey(app, shortcut, true);
  });
}

}  // namespace kelvo
