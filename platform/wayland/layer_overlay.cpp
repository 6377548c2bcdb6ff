/*
 * Turns a GTK window that is not yet realized into an overlay surface filling one output. The
 * overload taking a name gets that output's logical rectangle from a separate Wayland query, looks
 * for the GDK monitor with the same rectangle and passes it to the other overload, which does the
 * layer-shell setup. Every failure is returned before the window is changed.
 */
#include "platform/wayland/layer_overlay.h"

#include <gtk-layer-shell/gtk-layer-shell.h>
#include <gtk/gtk.h>

#include "platform/wayland/output_list.h"
#include "base/translate.h"

namespace kelvo {

bool layer_overlay_supported() { return gtk_layer_is_supported(); }

Result<void> make_layer_overlay(GtkWindow* window, const std::string& output_name) {
  if (!gtk_layer_is_supported()) return fail(_("The compositor offers no layer surfaces for the editor."));
  if (gtk_widget_get_realized(GTK_WIDGET(window)))
    return fail(_("The editor window was shown before it became an overlay."));
  // GTK 3 does not know the outputs' names, so the output is found by its logical place,
  // which GDK reports as each monitor's geometry.
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  // GDK's own display name sends the query to the same compositor. It blocks the calling thread
  // for two round trips, each under the default limit of 2000 ms.
  auto places = wayland_output_places(gdk_display_get_name(display));
  if (!places) return fail(places.error());
  const OutputPlace* place = nullptr;
  for (const OutputPlace& p : *places)
    if (p.name == output_name) place = &p;
  if (!place) return fail(fill(_("There is no output named {output}."), {{"output", output_name}}));
  GdkMonitor* monitor = nullptr;
  for (int i = 0; i < gdk_display_get_n_monitors(display) && !monitor; ++i) {
    GdkRectangle r;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display, i), &r);
    // All four values must agree, so position 1920,0 with a different size is no match. Of
    // mirrored outputs sharing one rectangle, the first in GDK's order is taken.
    if (r.x == place->x && r.y == place->y && r.width == place->width && r.height == place->height)
      monitor = gdk_display_get_monitor(display, i);
  }
  if (!monitor) return fail(fill(_("GTK does not know output {output} yet."), {{"output", output_name}}));
  return make_layer_overlay(window, monitor);
}

Result<void> make_layer_overlay(GtkWindow* window, GdkMonitor* monitor) {
  if (!gtk_layer_is_supported()) return fail(_("The compositor offers no layer surfaces for the editor."));
  if (gtk_widget_get_realized(GTK_WIDGET(window)))
    return fail(_("The editor window was shown before it became an overlay."));
  gtk_layer_init_for_window(window);
  gtk_layer_set_namespace(window, "kelvo-editor");
  gtk_layer_set_layer(window, GTK_LAYER_SHELL_LAYER_OVERLAY);
  gtk_layer_set_monitor(window, monitor);
  for (auto edge : {GTK_LAYER_SHELL_EDGE_LEFT, GTK_LAYER_SHELL_EDGE_RIGHT, GTK_LAYER_SHELL_EDGE_TOP,
                    GTK_LAYER_SHELL_EDGE_BOTTOM})
    gtk_layer_set_anchor(window, edge, TRUE);
  // With 0 instead of -1 the compositor would fit the surface beside panels that reserve space,
  // leaving part of the output uncovered.
  gtk_layer_set_exclusive_zone(window, -1);
  // This is only the starting mode: LayerEditorPlacement sets it again right after this call, to
  // none unless the window is its keyboard holder.
  gtk_layer_set_keyboard_mode(window, GTK_LAYER_SHELL_KEYBOARD_MODE_EXCLUSIVE);
  return {};
}

}  // namespace kelvo
