#pragma once
// Windows and events, as the logic sees them (monitors and the pointer are the Display's).
// Every call may come from any thread; the GTK back-end carries it out on the main thread
// and waits for the answer.
// Window failures are texts; callers of show/hide/focus usually ignore them.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

class WindowShell {
 public:
  virtual ~WindowShell() = default;

  virtual std::vector<std::string> labels() = 0;
  virtual bool exists(const std::string& label) = 0;
  virtual Result<bool> is_visible(const std::string& label) = 0;
  virtual Result<bool> is_minimized(const std::string& label) = 0;
  virtual Result<void> show(const std::string& label) = 0;
  virtual Result<void> hide(const std::string& label) = 0;
  virtual Result<void> unminimize(const std::string& label) = 0;
  virtual Result<void> focus(const std::string& label) = 0;
  // Centres the window on the monitor it is on; the size stays.
  virtual Result<void> center(const std::string& label) = 0;
  virtual Result<void> set_fullscreen(const std::string& label, bool on) = 0;
  // Position and size in physical desktop pixels.
  virtual Result<void> set_bounds(const std::string& label, const Rect& bounds) = 0;

  // Creates the hidden editor window "overlay-<index>" showing overlay.html.
  virtual Result<void> create_editor_window(std::size_t index) = 0;

  // Paints a monitor's frozen picture in its editor window, darkened as the editor page shows
  // it, so the window can be shown before the page has the picture. It stays until the page
  // says it painted its own copy (page_painted) or the window hides; the shell keeps the
  // shared picture, or only what it paints from it, no longer than that. Fails when this shell
  // cannot paint it; the window is then shown once the page is ready.
  virtual Result<void> show_frozen(const std::string& label, std::shared_ptr<const ScreenPicture> picture) = 0;
  // The same from pixels lent only for the length of the call (the capture's own memory, before
  // the shot's picture is copied out of it): the shell keeps only what it paints. Fails where
  // the shell paints only from the shot's picture.
  virtual Result<void> show_frozen_view(const std::string& label, const PictureView& view) {
    (void)label, (void)view;
    return fail("This shell paints frozen pictures from the shot only.");
  }
  // The screen is about to be captured: a shell may make ready, meanwhile, what show_frozen
  // will paint into. Returns at once.
  virtual void prepare_frozen() {}
  // The editor page shows its own copy of the picture now: the window's copy may go.
  virtual void page_painted(const std::string& label) = 0;
  // No shot is open (it ended, or the editors were just made at start-up): a shell may let go
  // of the editor windows and pages if none is wanted for a while, and make them again when
  // the next shot asks for them. Editors hidden while a shot goes on (a dialog over them) keep
  // what the user drew.
  virtual void editors_unused() {}

  // While on, every key goes to the window's page, even a combination another program holds
  // system-wide (a shortcut being recorded). Where a shell cannot, it does nothing.
  virtual void hold_keyboard(const std::string& label, bool on) { (void)label, (void)on; }

  // Sends an event with a JSON payload to every window's page.
  virtual Result<void> emit(const std::string& event, const nlohmann::json& payload) = 0;

  // Ends the event loop; the process exits with this status.
  virtual void quit(int status) = 0;
};

}  // namespace kelvo
