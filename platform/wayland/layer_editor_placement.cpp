#include "platform/wayland/layer_editor_placement.h"

#include <algorithm>
#include <string>

#include <gtk-layer-shell/gtk-layer-shell.h>

#include "platform/gtk/monitors.h"
#include "platform/wayland/layer_overlay.h"
#include "base/translate.h"

namespace kelvo {

Result<void> LayerEditorPlacement::place(GtkWindow* window, const Rect& area) {
  GdkMonitor* monitor = gtk::gdk_monitor_for_area(area);
  if (!monitor)
    return fail(fill(_("No output of the compositor covers {x},{y}."),
                     {{"x", std::to_string(area.x)}, {"y", std::to_string(area.y)}}));
  if (gtk_layer_is_layer_window(window)) {
    gtk_layer_set_monitor(window, monitor);  // remapped on the new output when shown
    return {};
  }
  // A window becomes a layer surface only before it is realized; editors are made hidden and
  // not realized, but one that was is made afresh.
  if (gtk_widget_get_realized(GTK_WIDGET(window))) gtk_widget_unrealize(GTK_WIDGET(window));
  if (auto made = make_layer_overlay(window, monitor); !made) return made;
  placed_.push_back(window);
  // The editor the user presses a button in takes the keyboard: the compositor gives the
  // others none, so it is the only way over to another output's editor.
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(window));
  g_signal_connect(content ? content : GTK_WIDGET(window), "button-press-event",
                   G_CALLBACK(+[](GtkWidget* widget, GdkEvent*, gpointer self) {
                     auto* placement = static_cast<LayerEditorPlacement*>(self);
                     GtkWindow* pressed = GTK_WINDOW(gtk_widget_get_toplevel(widget));
                     if (pressed != placement->keyboard_) placement->give_keyboard(pressed);
                     return FALSE;
                   }),
                   this);
  set_keyboard_mode(window);
  return {};
}

void LayerEditorPlacement::give_keyboard(GtkWindow* window) {
  if (std::ranges::find(placed_, window) == placed_.end()) return;
  keyboard_ = window;
  for (GtkWindow* w : placed_) set_keyboard_mode(w);
}

void LayerEditorPlacement::hiding(GtkWindow* window) {
  if (window != keyboard_) return;
  keyboard_ = nullptr;
  set_keyboard_mode(window);
}

void LayerEditorPlacement::forget(GtkWindow* window) {
  std::erase(placed_, window);
  if (keyboard_ == window) keyboard_ = nullptr;
}

// Only one editor asks for the keyboard, exclusively; the others ask for none. Two exclusive
// surfaces would fight over it (the compositor gives it to the last that changed), and an
// on-demand one takes it whenever it maps (sway), whichever editor the user is on.
void LayerEditorPlacement::set_keyboard_mode(GtkWindow* window) {
  gtk_layer_set_keyboard_mode(window, window == keyboard_ ? GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE
                                                          : GTK_LAYER_SHELL_KEYBOARD_MODE_NONE);
}

}  // namespace kelvo
