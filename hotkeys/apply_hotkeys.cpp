#include "hotkeys/apply_hotkeys.h"

#include <optional>

#include "hotkeys/shortcut_text.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

// The value registered for one shortcut, or nothing when it is off, does not parse or is taken.
std::optional<Shortcut> register_one(HotkeyService& service, bool enabled, const std::string& text, bool& ok) {
  if (!enabled) {
    ok = true;
    return std::nullopt;
  }
  auto value = parse_shortcut(text);
  ok = value && service.register_shortcut(*value).has_value();
  return ok ? value : std::nullopt;
}

}  // namespace

std::pair<bool, bool> apply_hotkeys(App& app, const Settings& settings) {
  HotkeyService& service = *app.services.hotkeys;
  service.unregister_all();
  bool shot_ok = false, full_ok = false;
  auto shot = register_one(service, settings.shotEnabled, settings.shotKey, shot_ok);
  auto full = register_one(service, settings.fullEnabled, settings.fullKey, full_ok);
  // A poisoned lock records nothing; presses are then ignored and the report fails.
  (void)app.shared.hotkeys.with_locked([&](RegisteredHotkeys& h) {
    h.shot = shot;
    h.full = full;
  });
  return {shot_ok, full_ok};
}

void pause_hotkeys(App& app, bool on) {
  if (on)
    app.services.hotkeys->unregister_all();
  else
    apply_hotkeys(app, current_settings(app.shared));
}

}  // namespace kelvo
