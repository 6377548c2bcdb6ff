/*
 * Gathers one JSON report from the settings, the shortcut record and the platform services.
 * state_report works from one copy of the settings throughout, so its parts agree with each other.
 * A damaged shortcut record or an unresolved save folder ends it with an error before any JSON is
 * built, while autostart, the screenshot permission and the tray icon fall back to false or empty
 * text.
 */
#include "settings/state_report.h"

#include "platform/tray.h"
#include "settings/current_settings.h"
#include "settings/settings_file.h"

namespace kelvo {

nlohmann::ordered_json settings_json(const Settings& s) {
  return nlohmann::ordered_json{
      {"notifications", s.notifications}, {"keepSelection", s.keepSelection}, {"captureCursor", s.captureCursor},
      {"folder", s.folder},               {"shotEnabled", s.shotEnabled},     {"shotKey", s.shotKey},
      {"fullEnabled", s.fullEnabled},     {"fullKey", s.fullKey},             {"format", s.format},
      {"quality", s.quality},
  };
}

namespace {

// "granted", "refused" or "unasked"; empty where the desktop asks nothing or cannot say.
std::string screenshot_permission(App& app) {
  if (!app.services.screenshot_permission) return "";
  auto state = app.services.screenshot_permission->state();
  if (!state) return "";
  switch (*state) {
    case ScreenshotPermission::State::Granted: return "granted";
    case ScreenshotPermission::State::Refused: return "refused";
    case ScreenshotPermission::State::NotAsked: return "unasked";
  }
  return "";
}

// "shown" or "missing"; empty before the tray is built or the desktop has answered.
std::string tray_icon(App& app) {
  if (!app.services.tray) return "";
  auto shown = app.services.tray->icon_shown();
  if (!shown) return "";
  return *shown ? "shown" : "missing";
}

}  // namespace

Result<nlohmann::ordered_json> state_report(App& app) {
  Settings settings = current_settings(app.shared);
  // OK means switched off, or registered by the last apply; a pause does not change it.
  auto ok = app.shared.hotkeys.with_locked([&](RegisteredHotkeys& h) {
    // A switched-off shortcut counts as fine even with nothing registered; a switched-on one needs
    // a registration. With shotEnabled true and h.shot empty, the first value is false.
    return std::pair{!settings.shotEnabled || h.shot.has_value(), !settings.fullEnabled || h.full.has_value()};
  });
  if (!ok) return fail(ok.error());
  auto folder = save_folder(*app.services.folders, settings.folder);
  if (!folder) return fail(folder.error());
  // A failed query reads as not enabled, so it does not cost the pages the rest of the report.
  bool autostart = app.services.autostart->is_enabled().value_or(false);

  nlohmann::ordered_json report;
  // ordered_json keeps insertion order, so the order of these assignments is the order of the keys
  // in the answer.
  report["settings"] = settings_json(settings);
  report["autostart"] = autostart;
  report["shotOk"] = ok->first;
  report["fullOk"] = ok->second;
  report["version"] = kProgramVersion;
  report["folder"] = *folder;
  report["folderProblem"] = save_folder_problem(*folder);
  report["desktop"] = app.desktop;
  const DesktopShortcutSetup setup = app.services.hotkeys->desktop_setup();
  report["desktopShortcuts"] = {{"desktop", setup.desktop}, {"written", setup.written}, {"lines", setup.lines}};
  report["screenshotPermission"] = screenshot_permission(app);
  report["trayIcon"] = tray_icon(app);
  return report;
}

}  // namespace kelvo
