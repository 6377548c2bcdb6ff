/*
 * Turns sway's layout tree into the rectangles of the windows on screen, in physical pixels. The
 * tree is walked from the root through outputs and workspaces; collect sorts each workspace's
 * windows into three layers, which are then written out topmost first. Each rectangle is scaled by
 * its own output's ratio and shifted to that monitor's origin. frames() supplies the live tree,
 * the monitors and this process's id.
 */
#include "platform/wayland/sway_window_list.h"

#include <unistd.h>

#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/translate.h"
#include "platform/wayland/sway_ipc.h"

namespace kelvo {
namespace {

using nlohmann::json;

struct LogicalRect {
  double x = 0, y = 0, width = 0, height = 0;
};

// A missing rectangle becomes all zeros, which callers treat as nothing to show: no title bar, an
// output to skip, or an empty window.
LogicalRect rect_of(const json& node, const char* key = "rect") {
  const auto r = node.find(key);
  if (r == node.end() || !r->is_object()) return {};
  return {r->value("x", 0.0), r->value("y", 0.0), r->value("width", 0.0), r->value("height", 0.0)};
}

const json& children(const json& node, const char* key) {
  // Static, so the reference returned for a missing list stays valid after the call.
  static const json none = json::array();
  const auto c = node.find(key);
  return c != node.end() && c->is_array() ? *c : none;
}

// Containers and workspaces fail this test, so collect goes on into their children.
bool is_window(const json& node) { return node.contains("pid") && (node.contains("app_id") || node.contains("window")); }

// The windows under `node`, topmost first, into three layers.
void collect(const json& node, uint32_t own_pid, std::vector<const json*>& fullscreen, std::vector<const json*>& floating,
             std::vector<const json*>& tiled, bool in_floating) {
  if (!node.is_object()) return;
  if (is_window(node)) {
    // Windows on hidden workspaces or behind another tab are left out.
    if (!node.value("visible", false)) return;
    const auto pid = node.find("pid");
    // A pid that is not an unsigned number matches nobody, so that window stays in the list.
    if (pid->is_number_unsigned() && pid->get<uint64_t>() == own_pid) return;
    if (node.value("fullscreen_mode", 0) != 0) fullscreen.push_back(&node);
    else (in_floating ? floating : tiled).push_back(&node);
    return;
  }
  // Floating windows are listed bottom first.
  const json& above = children(node, "floating_nodes");
  // Everything below a floating container counts as floating, even children it tiles itself, hence
  // the true passed down.
  for (auto it = above.rbegin(); it != above.rend(); ++it) collect(*it, own_pid, fullscreen, floating, tiled, true);
  for (const json& child : children(node, "nodes")) collect(child, own_pid, fullscreen, floating, tiled, in_floating);
}

}  // namespace

Result<std::vector<Rect>> windows_in_sway_tree(std::string_view tree, const std::vector<MonitorInfo>& monitors,
                                               uint32_t own_pid) {
  // The layers hold pointers into this tree, so it has to live until the rectangles are written.
  const json root = json::parse(tree, nullptr, false);
  if (!root.is_object()) return fail(_("Windows cannot be picked: the window manager does not list them."));
  std::vector<Rect> out;
  for (const json& output : children(root, "nodes")) {
    if (!output.is_object() || output.value("type", "") != "output") continue;
    const std::string name = output.value("name", "");
    const MonitorInfo* monitor = nullptr;
    for (const MonitorInfo& m : monitors)
      if (m.name == name) monitor = &m;
    const LogicalRect o = rect_of(output);
    if (!monitor || o.width <= 0 || o.height <= 0) continue;  // sway's hidden scratchpad output, or one just gone
    // Logical pixels of this output to its physical ones.
    const double sx = monitor->area.width / o.width, sy = monitor->area.height / o.height;
    for (const json& workspace : children(output, "nodes")) {
      // New for each workspace, so the layers of one never mix with those of another.
      std::vector<const json*> fullscreen, floating, tiled;
      collect(workspace, own_pid, fullscreen, floating, tiled, false);
      for (const auto* layer : {&fullscreen, &floating, &tiled})
        for (const json* window : *layer) {
          LogicalRect r = rect_of(*window);
          // sway's rect leaves out the window's title bar, drawn right above it.
          const double title = rect_of(*window, "deco_rect").height;
          // A window at y 30 and 500 high with a title bar of 24 becomes y 6 and 524 high; its
          // bottom stays at 530.
          if (title > 0) r = {r.x, r.y - title, r.width, r.height + title};
          // Edges are rounded, not sizes, so neighbours still meet. At scale 1.5, a window 101
          // from the output's left and 301 wide runs from 152 to 603, and the next one starts at
          // 603. Rounding the width by itself would give 452 and overlap by a pixel.
          const double left = std::round((r.x - o.x) * sx), top = std::round((r.y - o.y) * sy);
          const double right = std::round((r.x + r.width - o.x) * sx), bottom = std::round((r.y + r.height - o.y) * sy);
          // Drops windows with no area, and keeps the unsigned differences below from wrapping.
          if (right <= left || bottom <= top) continue;
          out.push_back({monitor->area.x + int32_t(left), monitor->area.y + int32_t(top), uint32_t(right - left),
                         uint32_t(bottom - top)});
        }
    }
  }
  return out;
}

// Only a reference is kept, so the display must outlive this list.
SwayWindowList::SwayWindowList(Display& display) : display_(display) {}

Result<std::vector<Rect>> SwayWindowList::frames() {
  const char* socket = std::getenv("SWAYSOCK");
  auto monitors = display_.monitors();
  // Each way of failing gives the same message, whatever the cause underneath.
  if (!socket || !*socket || !monitors) return fail(_("Windows cannot be picked: the window manager does not list them."));
  auto tree = sway_ipc_ask(socket, kSwayGetTree);
  if (!tree) return fail(_("Windows cannot be picked: the window manager does not list them."));
  return windows_in_sway_tree(*tree, *monitors, uint32_t(getpid()));
}

}  // namespace kelvo
