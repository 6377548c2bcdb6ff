#pragma once
// The display can go away under the running program (the X server ends, the Wayland compositor
// crashes or the session logs out). GDK would then end the process at once, with status 1 and
// not a word; this hears of it first, so the program can say so and stop its work in order.
#include <functional>
#include <string>

namespace kelvo {

// From now on, when the display's connection is lost, calls `lost` once, on the main thread,
// with what went away ("the X server :1 ended the connection"). Nothing can be drawn or asked
// of the display then, and `lost` must end the process: GDK would only end it if it returned.
void watch_display_loss(std::function<void(const std::string& what)> lost);

}  // namespace kelvo
