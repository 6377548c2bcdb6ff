// Shows a window filled with one colour as a layer overlay on a named output, for the sway test:
//   kelvo_layer_overlay_probe OUTPUT RRGGBB
// Prints "shown" once the window has drawn, then runs until killed; keys pressed in it are
// printed as "key NAME". Errors go to stderr with exit status 1.
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "platform/wayland/layer_overlay.h"

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  if (argc != 3) {
    std::fprintf(stderr, "usage: kelvo_layer_overlay_probe OUTPUT RRGGBB\n");
    return 2;
  }
  static double rgb[3];
  const unsigned long colour = std::strtoul(argv[2], nullptr, 16);
  for (int i = 0; i < 3; ++i) rgb[i] = double((colour >> (16 - 8 * i)) & 0xff) / 255;

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  if (auto made = kelvo::make_layer_overlay(GTK_WINDOW(window), argv[1]); !made) {
    std::fprintf(stderr, "%s\n", made.error().c_str());
    return 1;
  }
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(+[](GtkWidget*, cairo_t* cr, gpointer) {
                     cairo_set_source_rgb(cr, rgb[0], rgb[1], rgb[2]);
                     cairo_paint(cr);
                     static bool told = false;
                     if (!told) std::printf("shown\n");
                     told = true;
                     std::fflush(stdout);
                     return gboolean(TRUE);
                   }),
                   nullptr);
  g_signal_connect(window, "key-press-event", G_CALLBACK(+[](GtkWidget*, GdkEventKey* key, gpointer) {
                     std::printf("key %s\n", gdk_keyval_name(key->keyval));
                     std::fflush(stdout);
                     return gboolean(TRUE);
                   }),
                   nullptr);
  gtk_widget_show(window);
  gtk_main();
}
