#pragma once
// The current shot: capturing every monitor, one editor window per picture, ending it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/result.h"
#include "app/shared.h"

namespace kelvo {

// How a shot starts.
struct ShotOptions {
  // A quiet wait before the capture; at least 250 ms when an app window had to be hidden.
  uint64_t delay_ms = 0;
  // The editor opens with the shape "Window" chosen and the window under the pointer (as
  // the screen froze) already selected.
  bool select_window_under_pointer = false;
};

// Starts the shot flow on its own detached thread and returns at once. The flow drops
// the request while another capture, full-screen save or save dialog holds `busy`.
void start_capture(App& app, const ShotOptions& options);
inline void start_capture(App& app, uint64_t delay_ms) { start_capture(app, ShotOptions{.delay_ms = delay_ms}); }

// The flow itself, as the capture thread runs it.
void run_shot_flow(App& app, const ShotOptions& options);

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
