#pragma once
// An editor window's own copy of its monitor's frozen picture, painted under the web view
// (whose background is transparent) from the moment of the capture until the page has painted
// its copy. Without it nothing changes on screen until the page has received, decoded and
// painted the picture.
#include <functional>
#include <memory>

#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "platform/gtk/held_input.h"
#include "platform/image.h"

namespace kelvo::gtk {

struct CairoSurfaceDestroy {
  void operator()(cairo_surface_t* s) const {
    if (s) cairo_surface_destroy(s);
  }
};
using CairoSurfacePtr = std::unique_ptr<cairo_surface_t, CairoSurfaceDestroy>;

// An RGB24 image surface in memory of its own, on huge pages where the system gives them (each
// fresh 4 KiB page costs a fault on first touch). Its bytes are not set. Null when too large.
CairoSurfacePtr rgb24_surface_in_huge_pages(uint32_t width, uint32_t height);

// The picture as cairo paints it, darkened by half as the editor page darkens it. This is the
// slow part of showing the picture: call it off the main thread. Written into `into` when that
// has the picture's size (a surface made ready ahead), else into a new one. Fails when cairo
// cannot make a surface that large.
CairoSurfacePtr dimmed_surface(const ScreenPicture& picture, CairoSurfacePtr into = nullptr);
CairoSurfacePtr dimmed_surface(const PictureView& picture, CairoSurfacePtr into = nullptr);

// All calls on the main thread.
class FrozenPicture {
 public:
  // Paints in `window`, under `web`. While only this copy is on screen, the view is hidden and
  // keys, clicks and moves are held and passed to it once the page has painted (HeldInput);
  // Escape given while input is held calls `on_escape` at once instead.
  FrozenPicture(GtkWindow* window, WebKitWebView* web, std::function<void()> on_escape);
  ~FrozenPicture();
  FrozenPicture(const FrozenPicture&) = delete;
  FrozenPicture& operator=(const FrozenPicture&) = delete;

  void show(CairoSurfacePtr surface);
  // The page painted its copy: the view is shown again, what was held is passed to it, and this
  // copy goes a moment later, once the view's first frame has surely reached the window.
  void page_painted();
  // Whether input given meanwhile is held still, or being passed to the page.
  bool holds_input() const { return held_.holding(); }
  // Stops painting and frees the copy at once, the view shown again (the window hides).
  void drop();

 private:
  static gboolean on_draw(GtkWidget* widget, cairo_t* cr, gpointer self);
  static gboolean on_input(GtkWidget* widget, GdkEvent* event, gpointer self);
  void stop_timer();
  void show_view();
  void free_copy();

  GtkWindow* window_;
  GtkWidget* web_;
  std::function<void()> on_escape_;
  CairoSurfacePtr surface_;
  guint drop_timer_ = 0;
  HeldInput held_;
};

}  // namespace kelvo::gtk
