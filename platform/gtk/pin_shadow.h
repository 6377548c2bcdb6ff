#pragma once
// The soft shadow that sets a pin off from the desktop, drawn in a transparent margin around
// the picture where a compositor blends translucent windows (elsewhere the pin has none).
#include <cairo.h>

namespace kelvo::gtk {

// The margin the shadow takes on every side, in logical pixels.
inline constexpr double kPinShadow = 14;

// Clears the whole surface to transparent and draws the shadow of a `width` × `height`
// picture whose top-left corner is (kPinShadow, kPinShadow): darkest at the picture's edge,
// nothing at the margin's outer edge, a little deeper below than above.
void draw_pin_shadow(cairo_t* cr, double width, double height);

}  // namespace kelvo::gtk
