#pragma once
// A picture kept on the X server as a pixmap. Painting an image surface into a window sends all
// of it to the server on every draw (33 MB for a 4K monitor); a pixmap is sent once, off the
// main thread, and every draw after is a copy inside the server.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include <cairo.h>
#include <gtk/gtk.h>

namespace kelvo::gtk {

class ServerPicture {
 public:
  // Main thread: sends pictures to the X server behind `display` from now on (a connection of
  // its own, opened at the first send). Displays that are not X11 keep pictures in memory.
  static void use_display(GdkDisplay* display);

  // Where the rows go: `data` holds `height` rows of `stride` bytes, each pixel one 32-bit word
  // 0x__RRGGBB as in cairo's RGB24.
  using FillRows = std::function<void(uint8_t* data, std::size_t stride)>;

  // Any thread: a width x height pixmap in the root window's format, its pixels written by
  // `fill`. Null, and `fill` perhaps not called, when there is no X11 display, the root
  // window's pixels are not laid out as RGB24's or the server refuses: the caller then paints
  // an image itself.
  static std::unique_ptr<ServerPicture> send(int width, int height, const FillRows& fill);

  // Frees the pixmap: on the main thread once surface() was asked for, else on any thread.
  ~ServerPicture();
  ServerPicture(const ServerPicture&) = delete;
  ServerPicture& operator=(const ServerPicture&) = delete;

  // Main thread: a cairo surface painting the pixmap through `display`'s connection, made at the
  // first call. Null when cairo cannot make one.
  cairo_surface_t* surface(GdkDisplay* display);

 private:
  ServerPicture(uint32_t pixmap, int width, int height) : pixmap_(pixmap), width_(width), height_(height) {}
  uint32_t pixmap_;
  int width_, height_;
  GdkDisplay* painter_ = nullptr;  // the connection that paints from the pixmap, once there is one
  cairo_surface_t* surface_ = nullptr;
};

}  // namespace kelvo::gtk
