#pragma once
// The current shot: capturing every monitor, one editor window per picture, ending it.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// How a screenshot was asked for.
struct CaptureRequest {
  uint64_t delay_ms = 0;        // a short pause first (a menu that was clicked has to close)
  uint64_t countdown_ms = 0;    // the user's delay, counted down on screen; can be cancelled
  bool select_window = false;   // the editor opens with the window under the pointer selected
  // Told once how the request ended: success (no text) once the editor has its picture, or
  // the reason it did not. What the user then does in the editor is not waited for.
  std::function<void(Result<std::string>)> done;
};

// Starts the shot flow on its own detached thread and returns at once. While another
// capture, full-screen save or save dialog holds `busy`, the flow drops the request; when
// that is a countdown, the request cancels it instead. A request with `done` is told why; a
// press (no `done`) that a capture under way does not answer gets a notice.
void start_capture(App& app, CaptureRequest request);
void start_capture(App& app, uint64_t delay_ms);

// The flow itself, as the capture thread runs it.
void run_shot_flow(App& app, CaptureRequest request);
void run_shot_flow(App& app, uint64_t delay_ms);

// Creates the hidden editor window "overlay-<index>" unless it exists.
Result<void> ensure_editor_window(App& app, std::size_t index);

// Every editor window leaves full screen and hides; failures are ignored.
void hide_editor_windows(App& app);

// Places an editor window exactly over its picture's rectangle and shows it full screen;
// focuses it when the pointer is on that rectangle. Failures are ignored.
void show_editor_window(App& app, const std::string& label, const Rect& bounds);

// Hides the editors, drops the pictures (the id stays) and sends "shot-end".
void end_shot(App& app);

// The rectangle of the current shot's picture for an editor index, if there is one.
std::optional<Rect> shot_picture_rect(App& app, uint64_t index);

// Shows again every editor window whose index has a picture in the current shot,
// focusing `focus_label` right after it is shown (a cancelled or failed save).
void show_editor_windows_again(App& app, const std::string& focus_label);

// An editor window's page died (its web process crashed; it is being reloaded). A shot in
// progress cannot go on without it: the shot ends and the user is told.
void on_editor_page_gone(App& app, const std::string& label);

}  // namespace kelvo
