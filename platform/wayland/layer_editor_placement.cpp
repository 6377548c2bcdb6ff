#include "platform/wayland/layer_editor_placement.h"

#include <algorithm>
#include <string>

#include <gtk-layer-shell/gtk-layer-shell.h>

#include "platform/gtk/monitors.h"
#include "platform/wayland/layer_overlay.h"

namespace kelvo {

Result<void> LayerEditorPlacement::place(GtkWindow* window, const Rect& area) {
  GdkMonitor* monitor = gtk::gdk_monitor_for_area(area);
  if (!monitor)
    return fail("No output of the compositor covers " + std::to_string(area.x) + "," + std::to_string(area.y) + ".");
  if (gtk_layer_is_layer_window(window)) {
    gtk_layer_set_monitor(window, monitor);  // remapped on the new output when shown
    return {};
  }
  // A window becomes a layer surface only before it is realized; editors are made hidden and
  // not realized, but one that was is made afresh.
  if (gtk_widget_get_realized(GTK_WIDGET(window))) gtk_widget_unrealize(GTK_WIDGET(window));
  if (auto made = make_layer_overlay(window, monitor); !made) return made;
  placed_.push_back(window);
  set_keyboard_mode(window);
  return {};
}

void LayerEditorPlacement::give_keyboard(GtkWindow* window) {
  if (std::ranges::find(placed_, window) == placed_.end()) return;
  keyboard_ = window;
  for (GtkWindow* w : placed_) set_keyboard_mode(w);
}

// Only one editor asks for the keyboard exclusively: the compositor gives it to the last
// exclusive surface that changed, so two would fight over it. The others take the keyboard
// when clicked, where the compositor can do that (layer shell version 4).
void LayerEditorPlacement::set_keyboard_mode(GtkWindow* window) {
  GtkLayerShellKeyboardMode others =
      gtk_layer_get_protocol_version() >= 4 ? GTK_LAYER_SHELL_KEYBOARD_MODE_ON_DEMAND : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE;
  gtk_layer_set_keyboard_mode(window, window == keyboard_ ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE : others);
}

}  // namespace kelvo
