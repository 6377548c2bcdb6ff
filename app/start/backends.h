#pragma once
// The desktop services of this session, picked in one place from the display GDK opened: the
// X11 back-end in an X11 session, the Wayland one in a Wayland session. Main thread, after
// GTK is initialised.
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"
#include "platform/gtk/editor_placement.h"
#include "platform/services.h"
#include "platform/window_list.h"

namespace kelvo {

struct Backends {
  std::string session;  // "x11" or "wayland"
  std::unique_ptr<HotkeyService> hotkeys;
  std::unique_ptr<ScreenCapture> screens;
  std::unique_ptr<Display> display;
  std::unique_ptr<WindowList> window_list;                 // none: windows cannot be picked
  std::unique_ptr<gtk::EditorPlacement> editor_placement;  // none: the window shell places editors
  // Where the desktop asks the user before Kelvo may take screenshots (GNOME); none elsewhere.
  std::unique_ptr<ScreenshotPermission> screenshot_permission;

  // Hands capture roads that paint the pointer themselves the question they ask before each
  // capture (whether the user wants it). Call once, before the first capture.
  std::function<void(std::function<bool()> wanted)> paint_pointer_when;
};

// Fails with a sentence when the session is neither, or its back-end cannot start.
Result<Backends> open_backends();

}  // namespace kelvo
