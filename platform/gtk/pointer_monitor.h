#pragma once
// The monitor the pointer was last seen on, as far as Kelvo's own windows can tell: where the
// desktop does not say where the pointer is (Wayland), entering a Kelvo window is the only news
// of it. Physical pixels, GDK's logical layout made physical as the pictures are placed.
#include <optional>

#include "platform/image.h"

namespace kelvo::gtk {

// Starts watching pointer entries into every Kelvo window. Main thread, once.
void watch_pointer_monitor();
// The area of that monitor; nothing until the pointer has entered a Kelvo window. Any thread.
std::optional<Rect> last_pointer_monitor();

}  // namespace kelvo::gtk
