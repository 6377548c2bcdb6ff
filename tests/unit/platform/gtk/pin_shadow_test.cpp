#include "platform/gtk/pin_shadow.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace kelvo::gtk {
namespace {

// The shadow's alpha at (x, y) of a surface it was drawn on.
struct Drawn {
  Drawn(int w, int h) : width(w + 2 * int(kPinShadow)), height(h + 2 * int(kPinShadow)) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);  // something under it, which the shadow clears
    cairo_paint(cr);
    draw_pin_shadow(cr, w, h);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
  }
  ~Drawn() { cairo_surface_destroy(surface); }
  int alpha(int x, int y) const {
    auto* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return int(reinterpret_cast<const uint32_t*>(row)[x] >> 24);
  }
  int width, height;
  cairo_surface_t* surface;
};

TEST(PinShadow, FadesOutwardLeavesThePictureClearAndFallsDeeperBelow) {
  Drawn d(100, 60);
  const int m = int(kPinShadow);
  EXPECT_EQ(d.alpha(m + 50, m + 30), 0);  // the picture's place: its own pixels go there
  EXPECT_EQ(d.alpha(0, d.height / 2), 0);  // the margin's outer edge
  EXPECT_EQ(d.alpha(d.width / 2, 0), 0);
  // From the picture's left edge outward the shadow only lightens.
  int last = 256;
  for (int x = m - 1; x >= 0; --x) {
    EXPECT_LE(d.alpha(x, d.height / 2), last) << x;
    last = d.alpha(x, d.height / 2);
  }
  EXPECT_GT(d.alpha(m - 1, d.height / 2), 20);  // a shadow one can see beside the picture
  EXPECT_GT(d.alpha(d.width / 2, d.height - m + 3), d.alpha(d.width / 2, m - 4));  // below more than above
}

}  // namespace
}  // namespace kelvo::gtk
