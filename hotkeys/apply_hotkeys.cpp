#include "hotkeys/apply_hotkeys.h"

#include <optional>

#include "hotkeys/shortcut_text.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

// The shortcut bound to one action, or nothing when it is off, does not parse or is taken.
std::optional<Shortcut> bind_one(HotkeyService& service, ShortcutAction action, bool enabled, const std::string& text,
                                 bool& ok) {
  if (!enabled) {
    ok = true;
    return std::nullopt;
  }
  auto value = parse_shortcut(text);
  ok = value && service.bind(action, *value).has_value();
  return ok ? value : std::nullopt;
}

}  // namespace

std::pair<bool, bool> apply_hotkeys(App& app, const Settings& settings) {
  HotkeyService& service = *app.services.hotkeys;
  service.unbind_all();
  bool shot_ok = false, full_ok = false;
  auto shot = bind_one(service, ShortcutAction::Shot, settings.shotEnabled, settings.shotKey, shot_ok);
  auto full = bind_one(service, ShortcutAction::Full, settings.fullEnabled, settings.fullKey, full_ok);
  // A poisoned lock records nothing; presses are then ignored and the report fails.
  (void)app.shared.hotkeys.with_locked([&](RegisteredHotkeys& h) {
    h.shot = shot;
    h.full = full;
  });
  return {shot_ok, full_ok};
}

void pause_hotkeys(App& app, bool on) {
  if (on)
    app.services.hotkeys->unbind_all();
  else
    apply_hotkeys(app, current_settings(app.shared));
}

}  // namespace kelvo
