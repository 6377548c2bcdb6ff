/*
 * Carries out the shot commands on the state that a capture leaves in `app.shared`. For an editor,
 * the window label gives an index and the index picks its picture from current_shot; a label
 * without an index is an error. The selection an editor leaves in last_selection comes back as
 * `previous` in a later shot_info for the same index.
 */
#include "capture/shot_commands.h"

#include <optional>
#include <utility>

#include "app/editor_label.h"
#include "base/translate.h"
#include "app/tray_menu.h"
#include "capture/selection_record.h"
#include "capture/shot.h"
#include "capture/shot_windows.h"
#include "platform/tray.h"
#include "platform/window_shell.h"
#include "settings/current_settings.h"

namespace kelvo {

// Returns at once, as the flow runs on its own thread; with no `done` callback set, the caller
// does not learn the outcome.
void take_shot(App& app) { start_capture(app, 250); }

Result<nlohmann::ordered_json> shot_info(App& app, const std::string& window) {
  auto index = editor_index(window);
  if (!index) return fail(index.error());

  // Stays null unless the setting is on and a well-formed record for this same index exists. This
  // lock is released before current_shot is locked, so the two are never nested.
  nlohmann::json previous = nullptr;
  if (current_settings(app.shared).keepSelection) {
    auto kept = app.shared.last_selection.with_locked([&](std::optional<LastSelection>& last) {
      // Only a record of the editor's shape goes back: copying or writing a value of any
      // other shape could recurse as deep as it is nested.
      if (last && last->index == *index && !selection_problem(last->selection)) previous = last->selection;
    });
    if (!kept) return fail(kept.error());
  }

  return app.shared.current_shot.with_locked([&](CurrentShot& shot) -> nlohmann::ordered_json {
    // A missing picture gives a null reply here, while shot_pixels treats it as an error.
    if (!shot.pictures || *index >= shot.pictures->size()) return nullptr;
    const ScreenPicture& p = (*shot.pictures)[*index];
    nlohmann::ordered_json info = {
        {"id", shot.id}, {"width", p.width}, {"height", p.height}, {"previous", std::move(previous)}};
    add_window_fields(info, shot.windows, Rect{p.x, p.y, p.width, p.height});
    return info;
  });
}

Result<RawBytes> shot_pixels(App& app, const std::string& window) {
  auto index = editor_index(window);
  if (!index) return fail(index.error());
  // Copies only the shared pointer under the lock. The copy keeps the pixels alive if end_shot or
  // a new capture replaces the shot meanwhile, and it goes along with the view as its owner.
  auto pictures = app.shared.current_shot.with_locked([&](CurrentShot& shot) { return shot.pictures; });
  if (!pictures) return fail(pictures.error());
  if (!*pictures || *index >= (*pictures)->size()) return fail(_("The screenshot is gone."));
  const std::vector<uint8_t>& pixels = (**pictures)[*index].pixels;
  return RawBytes::view_of(*pictures, pixels);
}

Result<void> overlay_ready(App& app, const std::string& window) {
  auto index = editor_index(window);
  if (!index) return fail(index.error());
  auto rect = shot_picture_rect(app, *index);
  // The shot may have ended while the page was getting ready; there is nothing to show then, and
  // that counts as success.
  if (!rect) return {};
  // A window that painted the frozen picture itself is on screen already.
  WindowShell& windows = *app.services.windows;
  if (!windows.is_visible(window).value_or(false)) show_editor_window(app, window, *rect);
  windows.page_painted(window);
  return {};
}

void close_overlays(App& app) { end_shot(app); }

Result<void> remember_selection(App& app, const std::string& window, nlohmann::json selection) {
  auto index = editor_index(window);
  if (!index) return fail(index.error());
  auto kept = app.shared.last_selection.with_locked([&](std::optional<LastSelection>& last) {
    // There is one slot for all editors, so a selection on one monitor replaces that of another.
    last = LastSelection{*index, std::move(selection)};
  });
  // There is an area to repeat from now on.
  if (kept && app.services.tray) app.services.tray->set_enabled(kCopyLastAreaEntry, true);
  return kept;
}

}  // namespace kelvo
