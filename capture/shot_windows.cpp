/*
 * Reads the desktop's window frames and, on request, the pointer once, then turns that snapshot
 * into JSON fields for one picture at a time. The snapshot is in desktop coordinates and the JSON
 * in the picture's own, so the picture's x and y are subtracted on the way. `unavailable` carries
 * a failure between the two steps: while it is empty the frame list counts as read, even with no
 * entries.
 */
#include "capture/shot_windows.h"

#include <algorithm>
#include <cstdint>

#include "base/translate.h"
#include "platform/window_list.h"

namespace kelvo {

ShotWindows read_shot_windows(App& app, bool select_under_pointer) {
  ShotWindows out;
  out.select_under_pointer = select_under_pointer;
  if (!app.services.window_list) {
    out.unavailable = _("Windows cannot be picked on this desktop.");
  } else if (auto frames = app.services.window_list->frames()) {
    out.frames = std::move(*frames);
  } else {
    out.unavailable = frames.error();
  }
  if (select_under_pointer && app.services.display) {
    if (auto p = app.services.display->pointer()) out.pointer = *p;
  }
  return out;
}

std::vector<Rect> windows_on_picture(std::span<const Rect> frames, const Rect& picture) {
  const int64_t right = int64_t(picture.x) + picture.width, bottom = int64_t(picture.y) + picture.height;
  std::vector<Rect> out;
  for (const Rect& f : frames) {
    // Intersects frame and picture in 64 bits, as x plus width can pass the 32-bit range. A frame
    // at x -50, 200 wide, on a picture at x 0 becomes x 0, width 150.
    const int64_t left = std::max<int64_t>(f.x, picture.x), top = std::max<int64_t>(f.y, picture.y);
    const int64_t r = std::min<int64_t>(int64_t(f.x) + f.width, right);
    const int64_t b = std::min<int64_t>(int64_t(f.y) + f.height, bottom);
    // A frame that merely touches an edge has r equal to left and is dropped, so the unsigned
    // sizes below are at least 1.
    if (r <= left || b <= top) continue;
    out.push_back({int32_t(left - picture.x), int32_t(top - picture.y), uint32_t(r - left), uint32_t(b - top)});
  }
  return out;
}

void add_window_fields(nlohmann::ordered_json& info, const ShotWindows& windows, const Rect& picture) {
  nlohmann::ordered_json list = nullptr;
  // An empty array says the list was read but nothing reaches this picture; null says it was not
  // read.
  if (windows.unavailable.empty()) {
    list = nlohmann::ordered_json::array();
    for (const Rect& r : windows_on_picture(windows.frames, picture))
      list.push_back({{"x", r.x}, {"y", r.y}, {"w", r.width}, {"h", r.height}});
  }
  info["windows"] = std::move(list);
  info["windowsError"] =
      windows.unavailable.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(windows.unavailable);
  info["selectWindow"] = windows.select_under_pointer;

  nlohmann::ordered_json pointer = nullptr;
  if (windows.select_under_pointer && windows.pointer) {
    const double x = windows.pointer->x - picture.x, y = windows.pointer->y - picture.y;
    // The far edges are excluded: with pictures side by side, a pointer at x 1920 belongs to the
    // one that starts there, not to the one 1920 wide from 0.
    if (x >= 0 && y >= 0 && x < picture.width && y < picture.height) pointer = {{"x", x}, {"y", y}};
  }
  info["pointer"] = std::move(pointer);
}

}  // namespace kelvo
