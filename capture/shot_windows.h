#pragma once
// The desktop's windows that a shot freezes with its pictures, and what each editor page is
// told about them so that a click can pick one.
#include <span>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/shared.h"

namespace kelvo {

// Reads the window list (and, for a shot that selects the window under the pointer, the
// pointer) as the screen is now. Never fails: without a list the reason is kept instead.
ShotWindows read_shot_windows(App& app, bool select_under_pointer);

// The frames that reach onto `picture`, in its own pixels and clipped to it; the order stays.
std::vector<Rect> windows_on_picture(std::span<const Rect> frames, const Rect& picture);

// Adds the editor's fields about windows to a "shot_info" answer for `picture`:
//   "windows"       [{x, y, w, h}, ...] topmost first, or null when they could not be read;
//   "windowsError"  null, or why there are no windows to pick (a sentence for the user);
//   "selectWindow"  whether the editor opens with "Window" chosen;
//   "pointer"       {x, y} in the picture's pixels, on the monitor under the pointer of such a
//                   shot only; else null.
void add_window_fields(nlohmann::ordered_json& info, const ShotWindows& windows, const Rect& picture);

}  // namespace kelvo
