#pragma once
// What the pages read about settings, shortcuts, start with the session, the version and the desktop.
#include <nlohmann/json.hpp>

#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

inline constexpr const char* kProgramVersion = KELVO_VERSION;

// The settings record as JSON, fields in the file's order.
nlohmann::ordered_json settings_json(const Settings& settings);

// The report, in this order: settings, autostart, shotOk, fullOk, version, folder, desktop,
// desktopShortcuts (where the desktop keeps the shortcuts when Kelvo cannot bind them),
// screenshotPermission (whether the desktop lets Kelvo take screenshots, where it asks),
// trayIcon (whether something shows the tray icon: "shown", "missing", empty while unknown). Fails
// with the poisoned-lock text when the shortcut record is damaged, or with the save folder's
// error when that cannot be resolved.
Result<nlohmann::ordered_json> state_report(App& app);

}  // namespace kelvo
