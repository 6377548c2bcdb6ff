/*
 * Keeps the chosen monitor as data on the window itself, so that going fullscreen later lands on
 * it. place() has to succeed before set_fullscreen(); otherwise a window with no stored monitor
 * goes fullscreen without naming one.
 */
#include <string>

#include "platform/gtk/editor_placement.h"
#include "platform/gtk/monitors.h"

namespace kelvo::gtk {
namespace {

constexpr const char* kMonitorKey = "kelvo-editor-monitor";

}  // namespace

Result<void> MonitorFullscreenPlacement::place(GtkWindow* window, const Rect& area) {
  GdkMonitor* monitor = gdk_monitor_for_area(area);
  if (!monitor) return fail("No monitor of the desktop covers " + std::to_string(area.x) + "," + std::to_string(area.y) + ".");
  GdkDisplay* display = gdk_monitor_get_display(monitor);
  // Stored as index + 1 because missing window data reads back as null, which is 0: monitor 0 is
  // kept as 1, and a window never placed gives -1 in set_fullscreen().
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    if (gdk_display_get_monitor(display, i) == monitor)
      g_object_set_data(G_OBJECT(window), kMonitorKey, GINT_TO_POINTER(i + 1));
  return {};
}

void MonitorFullscreenPlacement::set_fullscreen(GtkWindow* window, bool on) {
  int index = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(window), kMonitorKey)) - 1;
  if (!on) gtk_window_unfullscreen(window);
  else if (index >= 0) gtk_window_fullscreen_on_monitor(window, gtk_window_get_screen(window), index);
  else gtk_window_fullscreen(window);
}

void MonitorFullscreenPlacement::give_keyboard(GtkWindow* window) { gtk_window_present(window); }

}  // namespace kelvo::gtk
