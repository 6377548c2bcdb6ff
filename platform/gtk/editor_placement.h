#pragma once
// How editor windows come to cover their monitor where windows cannot place themselves
// (Wayland): the window shell hands these steps to an EditorPlacement when it has one, and
// moves and sizes windows itself otherwise (X11). Main thread only.
#include <gtk/gtk.h>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo::gtk {

class EditorPlacement {
 public:
  virtual ~EditorPlacement() = default;
  // Puts the editor `window` over the monitor whose physical area is `area`.
  virtual Result<void> place(GtkWindow* window, const Rect& area) = 0;
  // Covers the monitor it was placed on (after showing), or stops covering it (before hiding).
  virtual void set_fullscreen(GtkWindow* window, bool on) = 0;
  // Gives the keyboard to the shown `window`.
  virtual void give_keyboard(GtkWindow* window) = 0;
  // The editor `window` is being hidden: it gives up any claim on the keyboard, so that it does
  // not take the keyboard back when it is shown next time, before the right editor asks.
  virtual void hiding(GtkWindow*) {}
  // The editor `window` is about to be destroyed: nothing of it may be kept.
  virtual void forget(GtkWindow*) {}
};

// Full-screen windows on their monitor: for desktops that offer nothing better (GNOME).
class MonitorFullscreenPlacement : public EditorPlacement {
 public:
  Result<void> place(GtkWindow* window, const Rect& area) override;
  void set_fullscreen(GtkWindow* window, bool on) override;
  void give_keyboard(GtkWindow* window) override;
};

}  // namespace kelvo::gtk
