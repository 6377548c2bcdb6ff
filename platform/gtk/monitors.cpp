/*
 * Converts between GDK's logical pixels and physical desktop pixels, and finds the monitor a
 * physical rectangle belongs to. The functions that query GDK take a fresh snapshot on each call
 * and pass it to the pure functions, which work on plain vectors; nothing is cached. An index
 * found in a snapshot doubles as GDK's monitor number, so it holds only until the monitor set
 * changes.
 */
#include "platform/gtk/monitors.h"

#include <cmath>

#include "platform/logical_layout.h"

namespace kelvo::gtk {
namespace {

MonitorArea area_of(GdkMonitor* monitor) {
  MonitorArea area;
  gdk_monitor_get_geometry(monitor, &area.geometry);
  gdk_monitor_get_workarea(monitor, &area.workarea);
  area.scale = std::max(1, gdk_monitor_get_scale_factor(monitor));
  return area;
}

}  // namespace

// Right and bottom edges are exclusive: with two 1920-wide monitors side by side at scale 1, x =
// 1920 falls on the second only. Each origin is multiplied by its own monitor's scale, whereas
// physical_areas takes its origins from physical_origins.
std::optional<std::size_t> monitor_at_physical(const std::vector<MonitorArea>& monitors, double x, double y) {
  for (std::size_t i = 0; i < monitors.size(); ++i) {
    const auto& g = monitors[i].geometry;
    double s = monitors[i].scale;
    if (x >= g.x * s && x < (g.x + g.width) * s && y >= g.y * s && y < (g.y + g.height) * s) return i;
  }
  return std::nullopt;
}

std::vector<Rect> physical_areas(const std::vector<MonitorArea>& monitors) {
  std::vector<LogicalMonitor> logical;
  for (const auto& m : monitors) {
    const auto& g = m.geometry;
    // A negative size becomes 0 here, as the cast to unsigned would turn it into a huge one.
    logical.push_back({g.x, g.y, g.width, g.height, uint32_t(std::max(0, g.width) * m.scale),
                       uint32_t(std::max(0, g.height) * m.scale)});
  }
  const auto origins = physical_origins(logical);
  std::vector<Rect> areas;
  // Areas keep the order of the monitors, which lets monitor_for_area return its index as a
  // monitor index.
  for (std::size_t i = 0; i < logical.size(); ++i)
    areas.push_back({origins[i].x, origins[i].y, logical[i].physical_width, logical[i].physical_height});
  return areas;
}

std::optional<std::size_t> monitor_for_area(const std::vector<MonitorArea>& monitors, const Rect& physical) {
  const double cx = physical.x + physical.width / 2.0, cy = physical.y + physical.height / 2.0;
  const auto areas = physical_areas(monitors);
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const Rect& a = areas[i];
    // Adding as doubles keeps the far edge from wrapping in integer arithmetic.
    if (cx >= a.x && cy >= a.y && cx < double(a.x) + a.width && cy < double(a.y) + a.height) return i;
  }
  return std::nullopt;
}

GdkRectangle physical_to_logical(const Rect& physical, int scale) {
  scale = std::max(1, scale);
  // Round the edges, not the size, so neighbouring rectangles stay edge to edge.
  auto down = [scale](double v) { return static_cast<int>(std::floor(v / scale)); };
  auto up = [scale](double v) { return static_cast<int>(std::ceil(v / scale)); };
  // Left and top round down, right and bottom up, so the result covers the whole input: x 101,
  // width 100 at scale 2 gives edges 50 and 101, width 51.
  int left = down(physical.x), top = down(physical.y);
  int right = up(double(physical.x) + physical.width), bottom = up(double(physical.y) + physical.height);
  return GdkRectangle{left, top, right - left, bottom - top};
}

std::vector<MonitorArea> current_monitors() {
  std::vector<MonitorArea> out;
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i)
    out.push_back(area_of(gdk_display_get_monitor(display, i)));
  return out;
}

Result<MonitorArea> monitor_of_window(GtkWindow* window) {
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return fail("There is no display.");
  GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(window));
  // A window has no GdkWindow until it is realized.
  GdkMonitor* monitor = gdk_window ? gdk_display_get_monitor_at_window(display, gdk_window) : nullptr;
  if (!monitor) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return fail("There is no monitor.");
  return area_of(monitor);
}

GdkMonitor* gdk_monitor_for_area(const Rect& physical) {
  auto index = monitor_for_area(current_monitors(), physical);
  // An index implies a display, since without one the snapshot is empty. GDK keeps ownership of
  // the returned monitor.
  return index ? gdk_display_get_monitor(gdk_display_get_default(), int(*index)) : nullptr;
}

GdkRectangle to_logical(const Rect& physical) {
  auto monitors = current_monitors();
  double cx = physical.x + physical.width / 2.0, cy = physical.y + physical.height / 2.0;
  auto index = monitor_at_physical(monitors, cx, cy);
  // A rectangle whose centre is on no monitor is tried by its top-left corner, then taken at scale
  // 1.
  if (!index) index = monitor_at_physical(monitors, physical.x, physical.y);
  return physical_to_logical(physical, index ? monitors[*index].scale : 1);
}

}  // namespace kelvo::gtk
