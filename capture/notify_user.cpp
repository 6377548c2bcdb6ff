/*
 * Passes the text to the notifier service when there is one; `always` skips the settings lookup
 * altogether.
 */
#include "capture/notify_user.h"

#include "settings/current_settings.h"

namespace kelvo {

void notify_user(App& app, const std::string& text, bool always) {
  if (!always && !current_settings(app.shared).notifications) return;
  if (app.services.notifier) app.services.notifier->notify("Kelvo", text);
}

}  // namespace kelvo
