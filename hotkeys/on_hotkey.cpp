/*
 * Connects the shortcut service's two callbacks to the program: a press is dispatched by its
 * action, and a late refusal clears the matching record and tells the user. route_hotkeys installs
 * both handlers, which hold `app` by reference, so `app` must live as long as the service may call
 * them.
 */
#include "hotkeys/on_hotkey.h"

#include "base/step_timing.h"
#include "base/translate.h"
#include "capture/notify_user.h"
#include "hotkeys/shortcut_actions.h"
#include "settings/current_settings.h"

namespace kelvo {

void on_hotkey(App& app, ShortcutAction action) {
  step_timing("shortcut pressed");
  switch (action) {
    case ShortcutAction::Shot: shortcut_takes_shot(app); return;
    case ShortcutAction::Full: shortcut_saves_screen(app); return;
  }
}

void on_late_hotkey_failure(App& app, ShortcutAction action, const Shortcut& shortcut, const std::string& reason) {
  // The state report stops calling it registered; a later apply records afresh.
  (void)app.shared.hotkeys.with_locked([&](RegisteredHotkeys& h) {
    std::optional<Shortcut>& registered = action == ShortcutAction::Shot ? h.shot : h.full;
    // Cleared only while the record still holds the refused value: if another shortcut was
    // registered in the meantime, a late report about the old one must not erase it.
    if (registered == shortcut) registered.reset();
  });
  const Settings settings = current_settings(app.shared);
  const std::string& text = action == ShortcutAction::Shot ? settings.shotKey : settings.fullKey;
  notify_user(app, fill(_("The shortcut {shortcut} does not work: {reason}"), {{"shortcut", text}, {"reason", reason}}),
              true);
}

void route_hotkeys(App& app) {
  app.services.hotkeys->set_handler([&app](ShortcutAction action) { on_hotkey(app, action); });
  app.services.hotkeys->set_late_failure_handler(
      [&app](ShortcutAction action, const Shortcut& shortcut, const std::string& reason) {
        on_late_hotkey_failure(app, action, shortcut, reason);
      });
}

}  // namespace kelvo
