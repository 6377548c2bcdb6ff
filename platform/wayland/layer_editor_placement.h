#pragma once
// Editor windows as overlay-layer surfaces, one per output (compositors with layer surfaces:
// wlroots, KDE). An overlay has the output to itself without being moved or made full screen;
// the keyboard is the compositor's to give, so the editor that should have it asks for it
// exclusively and the others ask for none until the user presses a button in one. Main
// thread only.
#include <vector>

#include "platform/gtk/editor_placement.h"

namespace kelvo {

class LayerEditorPlacement : public gtk::EditorPlacement {
 public:
  Result<void> place(GtkWindow* window, const Rect& area) override;
  void set_fullscreen(GtkWindow*, bool) override {}  // anchored on every edge already
  void give_keyboard(GtkWindow* window) override;
  void hiding(GtkWindow* window) override;
  void forget(GtkWindow* window) override;

 private:
  void set_keyboard_mode(GtkWindow* window);

  std::vector<GtkWindow*> placed_;  // until forgotten
  GtkWindow* keyboard_ = nullptr;
};

}  // namespace kelvo
