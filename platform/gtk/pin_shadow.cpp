#include "platform/gtk/pin_shadow.h"

namespace kelvo::gtk {

void draw_pin_shadow(cairo_t* cr, double width, double height) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  // Nested rings, each a little more opaque towards the picture: a blur without a blur.
  constexpr int kRings = 12;
  constexpr double kDrop = 2;  // the light comes from above
  const double step = (kPinShadow - kDrop) / kRings;
  for (int i = 0; i < kRings; ++i) {
    const double grow = kPinShadow - kDrop - i * step;  // outermost ring first
    const double t = double(i + 1) / kRings;
    cairo_set_source_rgba(cr, 0, 0, 0, 0.055 * t * t);
    cairo_rectangle(cr, kPinShadow - grow, kPinShadow - grow + kDrop, width + 2 * grow, height + 2 * grow - kDrop);
    cairo_rectangle(cr, kPinShadow, kPinShadow, width, height);  // the picture's own place stays clear
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_fill(cr);
  }
  cairo_restore(cr);
}

}  // namespace kelvo::gtk
