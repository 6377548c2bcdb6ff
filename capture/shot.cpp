#include "capture/shot.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "app/editor_label.h"
#include "base/translate.h"
#include "base/step_timing.h"
#include "capture/capture_screens.h"
#include "capture/countdown.h"
#include "capture/notify_user.h"
#include "capture/shot_windows.h"
#include "platform/window_shell.h"

namespace kelvo {
namespace {

// Hides "main" or "about" when it is on screen and not minimized; says whether it did.
bool hide_if_shown(WindowShell& windows, const std::string& label) {
  if (!windows.exists(label)) return false;
  if (!windows.is_visible(label).value_or(false)) return false;
  // The two queries fail in opposite directions: unknown visibility counts as hidden, while an
  // unknown minimized state counts as not minimized, so a visible window is still hidden.
  auto minimized = windows.is_minimized(label);
  if (minimized && *minimized) return false;
  (void)windows.hide(label);
  return true;
}

bool any_editor_visible(WindowShell& windows) {
  for (auto& label : windows.labels())
    if (editor_index(label) && windows.is_visible(label).value_or(false)) return true;
  return false;
}

// Each editor window paints its monitor's picture itself and is shown at once, so the screen
// freezes before the page has decoded its copy. A window that cannot paint it is shown when
// its page is ready ("overlay_ready").
void show_frozen_editors(App& app, const std::shared_ptr<const std::vector<ScreenPicture>>& pictures,
                         const std::vector<bool>& shown) {
  WindowShell& windows = *app.services.windows;
  for (std::size_t i = 0; i < pictures->size(); ++i) {
    if (i < shown.size() && shown[i]) continue;
    const ScreenPicture& p = (*pictures)[i];
    std::string label = "overlay-" + std::to_string(i);
    // Shares the shot's pictures: the window holds them no longer than the shot does.
    if (!windows.show_frozen(label, std::shared_ptr<const ScreenPicture>(pictures, &p))) continue;
    show_editor_window(app, label, Rect{p.x, p.y, p.width, p.height});
  }
}

// The endings that are not failures. run_shot_flow neither ends the shot nor notifies the user for
// them, though the last two still reach `done` as an error text.
enum class Captured { kOpened, kEditorWasOpen, kCancelled };

// Steps 3 to 10 of a capture: the error text ends the shot.
Result<Captured> capture_and_store(App& app, const CaptureRequest& request) {
  WindowShell& windows = *app.services.windows;
  if (any_editor_visible(windows)) return Captured::kEditorWasOpen;
  step_timing("shot: editors checked");

  // Hiding a window needs a moment before its area is repainted by what lies below.
  uint64_t delay_ms = request.delay_ms;
  std::vector<std::string> hidden;
  for (const char* label : {"main", "about"})
    if (hide_if_shown(windows, label)) hidden.emplace_back(label);
  if (!hidden.empty()) {
    delay_ms = std::max<uint64_t>(delay_ms, 250);
    (void)app.shared.current_shot.with_locked([&](CurrentShot& shot) { shot.hidden_app_windows = hidden; });
  }
  if (delay_ms > 0) app.services.threads->sleep_ms(delay_ms);
  if (request.countdown_ms > 0 && !count_down(app, request.countdown_ms)) return Captured::kCancelled;

  // The windows as they stand when the screen freezes: read right before the pictures.
  step_timing("shot: app windows checked");
  windows.prepare_frozen();  // alongside the capture
  ShotWindows frozen = read_shot_windows(app, request.select_window);
  step_timing("shot: window list read");
  const uint64_t ended_before = app.shared.shots_ended.load();
  // Each editor shows its frozen picture the moment it is captured, from the capture's own
  // memory where it lends it, before the shot's copy is made (fresh memory, slow after idling).
  std::vector<bool> shown;
  auto pictures = capture_screens(app, [&](std::size_t i, const PictureView& view) {
    const std::string label = "overlay-" + std::to_string(i);
    shown.push_back(ensure_editor_window(app, i) && windows.show_frozen_view(label, view));
    if (shown.back()) show_editor_window(app, label, Rect{view.x, view.y, view.width, view.height});
  });
  if (!pictures) return fail(pictures.error());  // the shot's end hides what was shown
  std::size_t count = pictures->size();
  step_timing("shot: captured");

  uint64_t id = app.shared.next_shot_id.fetch_add(1);
  auto fresh = std::make_shared<const std::vector<ScreenPicture>>(std::move(*pictures));
  std::shared_ptr<const std::vector<ScreenPicture>> old;
  std::shared_ptr<PreparedPng> old_png;
  auto stored = app.shared.current_shot.with_locked([&](CurrentShot& shot) {
    old = std::exchange(shot.pictures, fresh);
    old_png = std::exchange(shot.prepared, {});
    shot.id = id;
    shot.windows = std::move(frozen);
  });
  old.reset();  // the previous shot's pixels are freed outside the lock
  old_png.reset();
  if (!stored) return fail(stored.error());

  for (std::size_t i = 0; i < count; ++i)
    if (auto made = ensure_editor_window(app, i); !made) return fail(made.error());

  step_timing("shot: stored, editors exist");
  if (app.shared.shots_ended.load() != ended_before) {
    // Escape in an editor that showed its picture before the shot was stored: the shot ended
    // then, and what was stored since goes too, or the page would open it again.
    end_shot(app);
    return Captured::kOpened;
  }
  show_frozen_editors(app, fresh, shown);
  step_timing("shot: frozen pictures shown");
  if (auto sent = windows.emit("shot", nullptr); !sent) return fail(sent.error());
  return Captured::kOpened;
}

}  // namespace

std::optional<Rect> shot_picture_rect(App& app, uint64_t index) {
  auto rect = app.shared.current_shot.with_locked([&](CurrentShot& shot) -> std::optional<Rect> {
    // An index can be left over from a shot with more pictures, so it is checked under the same
    // lock as the read.
    if (!shot.pictures || index >= shot.pictures->size()) return std::nullopt;
    const ScreenPicture& p = (*shot.pictures)[index];
    return Rect{p.x, p.y, p.width, p.height};
  });
  // The outer layer is a failed lock, the inner one a missing picture; the caller gets nothing for
  // both.
  return rect ? *rect : std::nullopt;
}

void start_capture(App& app, CaptureRequest request) {
  // Copied before `request` is moved into the thread's lambda, because the catch block still needs
  // it when the thread cannot be started.
  auto done = request.done;
  try {
    app.services.threads->spawn([&app, request = std::move(request)] { run_shot_flow(app, request); });
  } catch (const std::exception& e) {
    std::string text = fill(_("Could not take the screenshot. {reason}"), {{"reason", e.what()}});
    notify_user(app, text, true);
    if (done) done(fail(text));
  }
}

void start_capture(App& app, uint64_t delay_ms) { start_capture(app, CaptureRequest{.delay_ms = delay_ms}); }

void run_shot_flow(App& app, CaptureRequest request) {
  auto tell = [&](Result<std::string> outcome) {
    if (request.done) request.done(std::move(outcome));
  };
  if (app.shared.busy.exchange(true)) {
    if (request.done) return tell(fail(refuse_while_busy(app)));
    // A press: it cancels a countdown, a capture under way answers it with its editor, and
    // anything else is said.
    if (!cancel_countdown(app) && app.shared.busy_with.load() != BusyWith::kCapture) tell_busy(app);
    return;
  }
  app.shared.busy_with.store(BusyWith::kCapture);
  Result<Captured> captured = fail("");
  {
    struct Release {
      Shared& shared;
      ~Release() {
        shared.busy_with.store(BusyWith::kOther);
        shared.busy.store(false);
      }
    } release{app.shared};
    captured = capture_and_store(app, request);
    if (!captured) {
      end_shot(app);
      notify_user(app, fill(_("Could not take the screenshot. {reason}"), {{"reason", captured.error()}}), true);
    }
  }
  if (!captured) return tell(fail(fill(_("Could not take the screenshot. {reason}"), {{"reason", captured.error()}})));
  if (*captured == Captured::kEditorWasOpen) return tell(fail(_("The editor is open already.")));
  if (*captured == Captured::kCancelled) return tell(fail(_(kCountdownCancelled)));
  tell(std::string());
}

void run_shot_flow(App& app, uint64_t delay_ms) { run_shot_flow(app, CaptureRequest{.delay_ms = delay_ms}); }

Result<void> ensure_editor_window(App& app, std::size_t index) {
  // The start-up warm-up and a capture may ask for the same window at once.
  static std::mutex creating;
  // Makes the check and the creation one step; without the lock two threads could both find the
  // label missing and create it twice.
  std::lock_guard lock(creating);
  WindowShell& windows = *app.services.windows;
  if (windows.exists("overlay-" + std::to_string(index))) return {};
  return windows.create_editor_window(index);
}

void hide_editor_windows(App& app) {
  WindowShell& windows = *app.services.windows;
  for (auto& label : windows.labels()) {
    if (!editor_index(label)) continue;
    (void)windows.set_fullscreen(label, false);
    (void)windows.hide(label);
  }
}

void show_editor_window(App& app, const std::string& label, const Rect& r) {
  WindowShell& windows = *app.services.windows;
  // Full screen is left before the bounds are set and entered again once the window is shown over
  // its own picture's rectangle.
  step_timing("editor: showing");
  (void)windows.set_fullscreen(label, false);
  (void)windows.set_bounds(label, r);
  (void)windows.show(label);
  (void)windows.set_fullscreen(label, true);
  step_timing("editor: shown");
  if (!app.services.display) return;
  auto pointer = app.services.display->pointer();
  if (!pointer) {
    // Where the desktop does not tell where the pointer is (Wayland), the keyboard goes to the
    // editor over the monitor the desktop says the user is on.
    auto current = app.services.display->current_monitor();
    if (current && current->area == r) (void)windows.focus(label);
    return;
  }
  // The right and bottom edges are exclusive: for x 0 and width 1920, 1919.5 is inside and 1920
  // belongs to the neighbour. Adding as doubles keeps the sum from overflowing.
  double right = double(r.x) + r.width, bottom = double(r.y) + r.height;
  if (pointer->x >= r.x && pointer->x < right && pointer->y >= r.y && pointer->y < bottom)
    (void)windows.focus(label);
}

void end_shot(App& app) {
  app.shared.shots_ended.fetch_add(1);
  hide_editor_windows(app);
  std::shared_ptr<const std::vector<ScreenPicture>> dropped;
  std::shared_ptr<PreparedPng> dropped_png;  // a copy under way keeps its own
  std::vector<std::string> hidden;
  (void)app.shared.current_shot.with_locked([&](CurrentShot& shot) {
    dropped = std::exchange(shot.pictures, {});
    dropped_png = std::exchange(shot.prepared, {});
    hidden = std::exchange(shot.hidden_app_windows, {});
  });
  dropped.reset();
  dropped_png.reset();
  (void)app.services.windows->emit("shot-end", nullptr);
  // The user was working in the app window (say, trying a shortcut in Options): it comes
  // back as it was, on the same view.
  for (const auto& label : hidden) {
    (void)app.services.windows->show(label);
    (void)app.services.windows->focus(label);
  }
  app.services.windows->editors_unused();
}

void show_editor_windows_again(App& app, const std::string& focus_label) {
  WindowShell& windows = *app.services.windows;
  for (auto& label : windows.labels()) {
    auto index = editor_index(label);
    if (!index) continue;
    auto rect = shot_picture_rect(app, *index);
    // An editor without a picture in the current shot stays hidden.
    if (!rect) continue;
    show_editor_window(app, label, *rect);
    // Needed because show_editor_window picks the focus by the pointer or the current monitor, not
    // by which editor was in use.
    if (label == focus_label) (void)windows.focus(label);
  }
}

void on_editor_page_gone(App& app, const std::string& label) {
  if (!editor_index(label)) return;
  // Stays false when the lock fails or no shot is open; the crash of an idle, hidden editor then
  // passes without a notification.
  bool open = false;
  (void)app.shared.current_shot.with_locked([&](CurrentShot& shot) { open = shot.pictures != nullptr; });
  if (!open) return;
  end_shot(app);
  notify_user(app, _("Could not take the screenshot. The editor stopped working; try again."), true);
}

}  // namespace kelvo
