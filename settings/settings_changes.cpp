#include "settings/settings_changes.h"

#include <algorithm>
#include <optional>

#include "base/translate.h"
#include "hotkeys/apply_hotkeys.h"
#include "hotkeys/shortcut_text.h"
#include "settings/current_settings.h"
#include "settings/settings_file.h"
#include "settings/state_report.h"

namespace kelvo {
namespace {

std::string cannot_be_used(const std::string& text) {
  return fill(_("{shortcut} cannot be used. Use Ctrl, Alt or Super with a key, or Print Screen."),
              {{"shortcut", text}});
}

bool acceptable(const std::string& text) { return shortcut_usable(text) && parse_shortcut(text).has_value(); }

// Two actions on the same keys would leave one of them dead: the one this change gave the
// keys to is refused, naming the action that has them (the screenshot's when both changed).
std::optional<std::string> same_keys_for_both(const Settings& old, const Settings& next) {
  if (!next.shotEnabled || !next.fullEnabled || parse_shortcut(next.shotKey) != parse_shortcut(next.fullKey))
    return std::nullopt;
  bool full_moved = next.fullKey != old.fullKey || next.fullEnabled != old.fullEnabled;
  bool shot_moved = next.shotKey != old.shotKey || next.shotEnabled != old.shotEnabled;
  if (!full_moved && !shot_moved) return std::nullopt;  // a file that had them so: left as it was
  const char* holder = full_moved ? _("Screenshot") : _("Save full screen at once");
  return fill(_("Already used for {action}."), {{"action", holder}});
}

}  // namespace

Settings normalised_settings(Settings s) {
  // The match is exact, so "JPG" and "jpeg" also become "png".
  if (s.format != "jpg") s.format = "png";
  s.quality = std::clamp<uint8_t>(s.quality, 10, 100);
  return s;
}

Result<nlohmann::ordered_json> save_settings(App& app, Settings incoming) {
  const Settings old = current_settings(app.shared);
  const Settings next = normalised_settings(std::move(incoming));

  // Refused before anything changes; the screenshot shortcut is named first.
  if (next.shotEnabled && !acceptable(next.shotKey)) return fail(cannot_be_used(next.shotKey));
  if (next.fullEnabled && !acceptable(next.fullKey)) return fail(cannot_be_used(next.fullKey));
  if (auto both = same_keys_for_both(old, next)) return fail(*both);

  auto [shot_ok, full_ok] = apply_hotkeys(app, next);
  // Only a shortcut this change touched can refuse it; one that was already not registered
  // does not stand in the way of, say, a new quality.
  bool shot_changed = next.shotKey != old.shotKey || next.shotEnabled != old.shotEnabled;
  bool full_changed = next.fullKey != old.fullKey || next.fullEnabled != old.fullEnabled;
  const std::string* taken = nullptr;
  if (shot_changed && !shot_ok)
    taken = &next.shotKey;
  else if (full_changed && !full_ok)
    taken = &next.fullKey;
  if (taken) {
    apply_hotkeys(app, old);
    return fail(fill(_("{shortcut} is used by another app. The old shortcut stays."), {{"shortcut", *taken}}));
  }

  auto stored = app.shared.settings.with_locked([&](Settings& live) { live = next; });
  if (!stored) return fail(stored.error());

  auto written = write_settings(*app.services.folders, next);
  if (!written) return fail(fill(_("Set, but not remembered: {reason}"), {{"reason", written.error()}}));

  return state_report(app);
}

Result<void> set_autostart(App& app, bool on) {
  return on ? app.services.autostart->enable() : app.services.autostart->disable();
}

}  // namespace kelvo
