#pragma once
// Monitors as GDK reports them (logical pixels) and their physical desktop pixels:
// physical = logical × the monitor's scale factor.
#include <optional>
#include <vector>

#include <gtk/gtk.h>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo::gtk {

struct MonitorArea {
  GdkRectangle geometry{};  // logical
  GdkRectangle workarea{};  // logical, without panels
  int scale = 1;
};

// The pure part, kept apart so it can be checked without a display.
// Index of the monitor whose physical rectangle holds the point, else nothing.
std::optional<std::size_t> monitor_at_physical(const std::vector<MonitorArea>& monitors, double x, double y);
// Each monitor's physical area, the logical layout made physical as the Wayland back-end
// places its pictures (platform/logical_layout.h); with one scale everywhere (X11) simply the
// geometry times the scale.
std::vector<Rect> physical_areas(const std::vector<MonitorArea>& monitors);
// Index of the monitor a physical monitor area belongs to: the one whose physical area holds
// the area's centre, else nothing.
std::optional<std::size_t> monitor_for_area(const std::vector<MonitorArea>& monitors, const Rect& physical);
// A physical rectangle in logical pixels of a monitor with this scale.
GdkRectangle physical_to_logical(const Rect& physical, int scale);

// Main thread only from here on.
std::vector<MonitorArea> current_monitors();
// The monitor a window is on (the primary or first one while it has never been shown).
Result<MonitorArea> monitor_of_window(GtkWindow* window);
// The GDK monitor a physical monitor area belongs to (monitor_for_area), else nothing.
GdkMonitor* gdk_monitor_for_area(const Rect& physical);
// A physical rectangle in GDK's logical pixels, by the scale of the monitor under its centre.
GdkRectangle to_logical(const Rect& physical);

}  // namespace kelvo::gtk
