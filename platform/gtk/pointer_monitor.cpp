/*
 * Keeps the physical area of the monitor where a widget was last entered: a GTK emission hook
 * stores it, and readers copy it out under the same mutex.
 */
#include "platform/gtk/pointer_monitor.h"

#include <algorithm>
#include <mutex>

#include <gtk/gtk.h>

#include "platform/gtk/monitors.h"

namespace kelvo::gtk {
namespace {

std::mutex seen_mutex;
std::optional<Rect> seen;

gboolean on_enter(GSignalInvocationHint*, guint n_values, const GValue* values, gpointer) {
  if (n_values < 1) return TRUE;
  // The first value of an emission is the widget that emitted it.
  GtkWidget* widget = GTK_WIDGET(g_value_get_object(&values[0]));
  GdkWindow* window = widget ? gtk_widget_get_window(widget) : nullptr;
  if (!window) return TRUE;
  GdkDisplay* display = gdk_window_get_display(window);
  // GDK picks the monitor holding the largest part of the window, not the pointer's own position.
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
  if (!monitor) return TRUE;
  std::vector<MonitorArea> monitors = current_monitors();
  const auto areas = physical_areas(monitors);
  // Areas are matched to GDK's monitors by index, so both counts bound the loop; without a match
  // the earlier area stays.
  for (int i = 0; i < gdk_display_get_n_monitors(display) && std::size_t(i) < areas.size(); ++i)
    if (gdk_display_get_monitor(display, i) == monitor) {
      std::lock_guard lock(seen_mutex);
      seen = areas[std::size_t(i)];
    }
  return TRUE;  // stay hooked
}

}  // namespace

void watch_pointer_monitor() {
  // One emission hook sees entries into every widget of every window, whoever made it.
  guint signal = g_signal_lookup("enter-notify-event", GTK_TYPE_WIDGET);
  g_signal_add_emission_hook(signal, 0, on_enter, nullptr, nullptr);
}

std::optional<Rect> last_pointer_monitor() {
  std::lock_guard lock(seen_mutex);
  return seen;
}

}  // namespace kelvo::gtk
