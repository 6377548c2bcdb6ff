/*
 * Builds the monitor list from the compositor's outputs and chooses the one the user is on.
 * monitors() reads the outputs afresh on each call and passes them through place_outputs for
 * physical positions. current_monitor() adds a hint, either sway's focused output or the area
 * reported by pointer_seen_, and pick_current_monitor weighs it against the list.
 */
#include "platform/wayland/wayland_display.h"

#include <algorithm>
#include <cstdlib>

#include "platform/wayland/output_placement.h"
#include "platform/wayland/sway_ipc.h"
#include "base/translate.h"

namespace kelvo {
namespace {

bool holds(const Rect& area, double x, double y) {
  // Right and bottom edges are outside, so between monitors meeting at x 1920 that column belongs
  // to the right one. The sums are made in double and cannot overflow.
  return x >= area.x && y >= area.y && x < double(area.x) + area.width && y < double(area.y) + area.height;
}

}  // namespace

std::vector<MonitorInfo> monitors_from_places(const std::vector<OutputPlace>& places) {
  std::vector<OutputLayout> layouts;
  for (const OutputPlace& p : places) {
    int32_t scale = std::max(1, p.scale);
    // Without a mode the picture's size is the logical size at the output's integer scale.
    uint32_t width = p.physical_width > 0 ? p.physical_width : uint32_t(std::max(0, p.width) * scale);
    // A logical height of 720 at scale 2 gives 1440; a negative one counts as 0.
    uint32_t height = p.physical_height > 0 ? p.physical_height : uint32_t(std::max(0, p.height) * scale);
    layouts.push_back({p.x, p.y, p.width, p.height, width, height, scale});
  }
  const auto placed = place_outputs(layouts);
  std::vector<MonitorInfo> monitors;
  for (std::size_t i = 0; i < places.size(); ++i)
    monitors.push_back({{placed[i].x, placed[i].y, layouts[i].physical_width, layouts[i].physical_height},
                        placed[i].scale,
                        places[i].name});
  // Left to right, then top to bottom. This has to come after the loop above, which matches
  // places, layouts and placements by index.
  std::stable_sort(monitors.begin(), monitors.end(), [](const MonitorInfo& a, const MonitorInfo& b) {
    return a.area.x != b.area.x ? a.area.x < b.area.x : a.area.y < b.area.y;
  });
  return monitors;
}

std::optional<MonitorInfo> pick_current_monitor(const std::vector<MonitorInfo>& monitors,
                                                const std::optional<std::string>& name,
                                                const std::optional<Rect>& seen) {
  // The only case without a result. Otherwise the name is tried first, then an exact area, then
  // the area's centre, and at last the first monitor.
  if (monitors.empty()) return std::nullopt;
  if (name)
    for (const MonitorInfo& m : monitors)
      if (m.name == *name) return m;
  if (seen) {
    for (const MonitorInfo& m : monitors)
      if (m.area == *seen) return m;
    // The exact area can miss when the seen size differs slightly from the monitor's; its centre
    // still falls inside the right one.
    for (const MonitorInfo& m : monitors)
      if (holds(m.area, seen->x + seen->width / 2.0, seen->y + seen->height / 2.0)) return m;
  }
  return monitors.front();
}

WaylandDisplay::WaylandDisplay(const char* display)
    : display_(display ? display : ""), display_from_env_(display == nullptr) {}

Result<std::vector<MonitorInfo>> WaylandDisplay::monitors() {
  auto places = wayland_output_places(display_from_env_ ? nullptr : display_.c_str());
  if (!places) return fail(places.error());
  return monitors_from_places(*places);
}

Result<PointerPosition> WaylandDisplay::pointer() {
  return fail(_("The desktop does not tell programs where the pointer is."));
}

Result<MonitorInfo> WaylandDisplay::current_monitor() {
  auto list = monitors();
  if (!list) return fail(list.error());
  std::optional<std::string> focused;
  if (const char* sway = std::getenv("SWAYSOCK"); sway && *sway) {
    // A failed question to sway is not an error here; focused stays empty and the next hint is
    // tried.
    if (auto name = sway_focused_output()) focused = std::move(*name);
  }
  std::optional<Rect> seen;
  // Called only when sway gave no name.
  if (!focused && pointer_seen_) seen = pointer_seen_();
  auto current = pick_current_monitor(*list, focused, seen);
  if (!current) return fail(_("The compositor reports no outputs."));
  return *current;
}

}  // namespace kelvo
