/*
 * Turns each event into a title, a text and an optional path, then passes it through one gate that
 * applies the user's setting.
 */
#include "capture/notify_user.h"

#include "base/translate.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

void show(App& app, Notification note, bool always) {
  if (!always && !current_settings(app.shared).notifications) return;
  if (app.services.notifier) app.services.notifier->notify(note);
}

// "/a/b/shot.png" gives "shot.png"; a path without a slash comes back whole.
std::string file_name(const std::string& path) {
  auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void notify_user(App& app, const std::string& text, bool always) { show(app, {"Kelvo", text, ""}, always); }

void notify_copied(App& app) { show(app, {_("Screenshot copied"), _("Copied. Paste it with Ctrl+V."), ""}, false); }

void notify_saved(App& app, const std::string& path) {
  // The text carries the short name, the last field the full path.
  show(app, {_("Screenshot saved"), fill(_("Saved: {path}"), {{"path", file_name(path)}}), path}, false);
}

}  // namespace kelvo
