#include "platform/gtk/server_picture.h"

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <mutex>
#include <vector>

#include <cairo-xlib.h>
#include <gdk/gdkx.h>
#include <xcb/xcb.h>

#include "platform/huge_pages.h"

namespace kelvo::gtk {
namespace {

// The connection pictures are sent on. It stays open for the program's life: the server frees
// a client's pixmaps when it disconnects.
struct Sender {
  std::mutex mutex;
  std::string display;
  bool wanted = false;
  bool tried = false;
  xcb_connection_t* c = nullptr;
  xcb_window_t root = 0;
  uint8_t depth = 0;

  // Under the mutex: the connection, when the root window stores pixels as cairo's RGB24 does
  // (32-bit words 0x__RRGGBB in this machine's byte order).
  xcb_connection_t* connection() {
    if (tried) return c;
    tried = true;
    if (!wanted) return nullptr;
    int number = 0;
    xcb_connection_t* conn = xcb_connect(display.c_str(), &number);
    if (xcb_connection_has_error(conn)) {
      xcb_disconnect(conn);
      return nullptr;
    }
    const xcb_setup_t* setup = xcb_get_setup(conn);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < number && it.rem; ++i) xcb_screen_next(&it);
    if (it.rem && is_rgb24(setup, it.data)) {
      c = conn;
      root = it.data->root;
      depth = it.data->root_depth;
    } else {
      xcb_disconnect(conn);
    }
    return c;
  }

  static bool is_rgb24(const xcb_setup_t* setup, const xcb_screen_t* screen) {
    if (std::endian::native != std::endian::little || setup->image_byte_order != XCB_IMAGE_ORDER_LSB_FIRST)
      return false;
    bool bpp32 = false;
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
      if (f.data->depth == screen->root_depth) bpp32 = f.data->bits_per_pixel == 32;
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d))
      for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v))
        if (v.data->visual_id == screen->root_visual)
          return bpp32 && v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR && v.data->red_mask == 0xff0000 &&
                 v.data->green_mask == 0xff00 && v.data->blue_mask == 0xff;
    return false;
  }
};

Sender& sender() {
  static auto* one = new Sender;  // never destroyed: pixmaps may be freed while the program ends
  return *one;
}

// Waits for the server's answer to each request; false when any failed.
bool all_done(xcb_connection_t* c, const std::vector<xcb_void_cookie_t>& sent) {
  bool ok = true;
  for (auto cookie : sent)
    if (xcb_generic_error_t* error = xcb_request_check(c, cookie)) {
      ok = false;
      std::free(error);
    }
  return ok;
}

std::unique_ptr<ServerPicture> free_pixmap(xcb_connection_t* c, xcb_pixmap_t pixmap, xcb_gcontext_t gc) {
  xcb_free_gc(c, gc);
  xcb_free_pixmap(c, pixmap);
  xcb_flush(c);
  return nullptr;
}

}  // namespace

void ServerPicture::use_display(GdkDisplay* display) {
  if (!GDK_IS_X11_DISPLAY(display)) return;
  Sender& s = sender();
  std::lock_guard lock(s.mutex);
  if (s.wanted) return;
  s.wanted = true;
  s.display = gdk_display_get_name(display);
}

std::unique_ptr<ServerPicture> ServerPicture::send(int width, int height, const FillRows& fill) {
  if (width <= 0 || height <= 0 || width > 32767 || height > 32767) return nullptr;
  const std::size_t stride = std::size_t(width) * 4;
  const std::size_t size = stride * std::size_t(height);

  Sender& s = sender();
  std::lock_guard lock(s.mutex);
  xcb_connection_t* c = s.connection();
  if (!c || xcb_connection_has_error(c)) return nullptr;
  xcb_pixmap_t pixmap = xcb_generate_id(c);
  xcb_gcontext_t gc = xcb_generate_id(c);
  std::vector<xcb_void_cookie_t> sent;
  sent.push_back(xcb_create_pixmap_checked(c, s.depth, pixmap, s.root, uint16_t(width), uint16_t(height)));
  sent.push_back(xcb_create_gc_checked(c, gc, pixmap, 0, nullptr));

  // Sent over the connection, in bands that each fit in one request. Shared memory would spare
  // the server one copy, but a fresh segment for each shot costs a fault on every page on both
  // sides, and a segment kept between shots holds a monitor's worth of memory while idle.
  ScratchBuffer rows(size);
  if (!rows.data()) return free_pixmap(c, pixmap, gc);
  fill(rows.data(), stride);
  const std::size_t most = std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64;
  const int band = int(std::clamp<std::size_t>(most / stride, 1, std::size_t(height)));
  for (int top = 0; top < height; top += band) {
    const int count = std::min(band, height - top);
    sent.push_back(xcb_put_image_checked(c, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, uint16_t(width), uint16_t(count),
                                         0, int16_t(top), 0, s.depth, uint32_t(stride * std::size_t(count)),
                                         rows.data() + stride * std::size_t(top)));
  }
  if (!all_done(c, sent)) return free_pixmap(c, pixmap, gc);
  // Another connection (the window's) paints from the pixmap: the answers above say the server
  // has stored every pixel before it can.
  xcb_free_gc(c, gc);
  xcb_flush(c);
  return std::unique_ptr<ServerPicture>(new ServerPicture(pixmap, width, height));
}

ServerPicture::~ServerPicture() {
  if (painter_) {
    if (surface_) {
      cairo_surface_finish(surface_);
      cairo_surface_destroy(surface_);
    }
    // What the painting connection sent before is done first: a paint from a pixmap that has
    // gone is an X error, and that ends the program.
    gdk_display_sync(painter_);
    g_object_unref(painter_);
  }
  Sender& s = sender();
  std::lock_guard lock(s.mutex);
  if (!s.c) return;
  xcb_free_pixmap(s.c, pixmap_);
  xcb_flush(s.c);
}

cairo_surface_t* ServerPicture::surface(GdkDisplay* display) {
  if (surface_ || painter_) return surface_;
  painter_ = GDK_DISPLAY(g_object_ref(display));
  Display* x = gdk_x11_display_get_xdisplay(display);
  surface_ = cairo_xlib_surface_create(x, pixmap_, DefaultVisual(x, DefaultScreen(x)), width_, height_);
  if (cairo_surface_status(surface_) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
  }
  return surface_;
}

}  // namespace kelvo::gtk
