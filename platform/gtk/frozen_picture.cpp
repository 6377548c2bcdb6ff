#include "platform/gtk/frozen_picture.h"

#include <sys/mman.h>

#include <cstdint>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include "base/step_timing.h"

namespace kelvo::gtk {
namespace {

// How long the copy stays under the view after the page painted: the view, shown again, first
// needs a frame at the window's size from the web process (a few hundred ms on a busy
// machine), and until then only this copy fills the window.
constexpr guint kKeepAfterPagePaintedMs = 1000;

// One colour times 127/255, rounded: the page's half-black dimming (alpha 128) over the picture.
inline uint32_t dimmed(uint32_t c) {
  uint32_t t = c * 127u + 127u;
  return (t + 1u + (t >> 8)) >> 8;  // t / 255 without a division
}

// Straight RGBA bytes (alpha 255) to cairo's RGB24 words, darkened. Plain byte loads and
// arithmetic, so the compiler can widen the loop.
// Built at -O3: at -O2 this compiler does not widen loops of this kind.
[[gnu::optimize("O3")]] void dim_row(const uint8_t* __restrict src, uint32_t* __restrict dst, std::size_t width) {
  for (std::size_t x = 0; x < width; ++x) {
    const uint8_t* p = src + x * 4;
    dst[x] = 0xff000000u | dimmed(p[0]) << 16 | dimmed(p[1]) << 8 | dimmed(p[2]);
  }
}

// Fresh memory costs one page fault per 4 KiB page on its first touch: for a 4K picture that
// was about 300 ms on a busy machine. In huge pages (where the system gives them on request)
// it takes a few faults and about 10 ms.
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// From about a full-HD monitor up a second thread pays for its start.
constexpr std::size_t kTwoThreadsFrom = std::size_t(1) << 21;

struct Mapping {
  void* start;
  std::size_t length;
};

}  // namespace

CairoSurfacePtr rgb24_surface_in_huge_pages(uint32_t width, uint32_t height) {
  int stride = cairo_format_stride_for_width(CAIRO_FORMAT_RGB24, int(width));
  if (stride <= 0 || width == 0 || height == 0) return nullptr;
  std::size_t size = std::size_t(stride) * height;
  std::size_t rounded = (size + kHugePage - 1) & ~(kHugePage - 1);
  auto* mapping = new Mapping{nullptr, rounded + kHugePage};
  mapping->start = mmap(nullptr, mapping->length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  auto release = [](void* data) {
    auto* m = static_cast<Mapping*>(data);
    munmap(m->start, m->length);
    delete m;
  };
  if (mapping->start == MAP_FAILED) {
    delete mapping;
    return nullptr;
  }
  auto* aligned = reinterpret_cast<unsigned char*>((reinterpret_cast<uintptr_t>(mapping->start) + kHugePage - 1) &
                                                   ~uintptr_t(kHugePage - 1));
  (void)madvise(aligned, rounded, MADV_HUGEPAGE);  // only a hint: small pages work too
  CairoSurfacePtr surface(cairo_image_surface_create_for_data(aligned, CAIRO_FORMAT_RGB24, int(width), int(height),
                                                              stride));
  static cairo_user_data_key_t key;
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS ||
      cairo_surface_set_user_data(surface.get(), &key, mapping, release) != CAIRO_STATUS_SUCCESS) {
    release(mapping);
    return nullptr;
  }
  return surface;
}

namespace {

// Writes the darkened picture as RGB24 rows of `stride` bytes. A large picture is darkened in
// two halves at once, one on each core: the first pixel on screen waits for all of it.
void dim_into(const PictureView& picture, uint8_t* out, std::size_t stride) {
  auto dim_rows = [&](uint32_t from, uint32_t to) {
    for (uint32_t y = from; y < to; ++y)
      dim_row(picture.rgba + std::size_t(y) * picture.width * 4,
              reinterpret_cast<uint32_t*>(out + y * stride), picture.width);
  };
  const uint32_t half = picture.height / 2;
  std::optional<std::thread> lower;
  if (std::size_t(picture.width) * picture.height >= kTwoThreadsFrom) {
    try {
      lower.emplace(dim_rows, half, picture.height);
    } catch (const std::system_error&) {
      // no thread to be had: all on this one
    }
  }
  dim_rows(0, lower ? half : picture.height);
  if (lower) lower->join();
}

bool complete(const ScreenPicture& picture) {
  return picture.pixels.size() >= std::size_t(picture.width) * picture.height * 4;
}

}  // namespace

CairoSurfacePtr dimmed_surface(const ScreenPicture& picture, CairoSurfacePtr into) {
  if (!complete(picture)) return nullptr;
  return dimmed_surface(PictureView{picture.pixels.data(), picture.x, picture.y, picture.width, picture.height},
                        std::move(into));
}

CairoSurfacePtr dimmed_surface(const PictureView& picture, CairoSurfacePtr into) {
  if (!picture.rgba && picture.width && picture.height) return nullptr;
  CairoSurfacePtr surface = std::move(into);
  if (surface && (cairo_image_surface_get_width(surface.get()) != int(picture.width) ||
                  cairo_image_surface_get_height(surface.get()) != int(picture.height)))
    surface.reset();
  if (!surface) surface = rgb24_surface_in_huge_pages(picture.width, picture.height);
  if (!surface) return nullptr;
  dim_into(picture, cairo_image_surface_get_data(surface.get()),
           std::size_t(cairo_image_surface_get_stride(surface.get())));
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

FrozenPicture::FrozenPicture(GtkWindow* window, WebKitWebView* web, std::function<void()> on_escape)
    : window_(GTK_WINDOW(g_object_ref(window))),
      web_(GTK_WIDGET(g_object_ref(web))),
      on_escape_(std::move(on_escape)),
      held_(web) {
  // The window paints under the view, and the view lets it show through where the page has
  // painted nothing (the editor page's background is transparent until it has its picture).
  gtk_widget_set_app_paintable(GTK_WIDGET(window), TRUE);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(web, &clear);
  g_signal_connect(window, "draw", G_CALLBACK(on_draw), this);
  gtk_widget_add_events(GTK_WIDGET(window), GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK);
  g_signal_connect(window, "event", G_CALLBACK(on_input), this);
  // Once the view is shown, pointer input goes to it first, and is held there until the page has
  // handled what was held before.
  g_signal_connect(web, "event", G_CALLBACK(on_input), this);
}

FrozenPicture::~FrozenPicture() {
  stop_timer();
  g_signal_handlers_disconnect_by_data(window_, this);
  g_signal_handlers_disconnect_by_data(web_, this);
  g_object_unref(web_);
  g_object_unref(window_);
}

void FrozenPicture::show(CairoSurfacePtr surface) {
  stop_timer();
  surface_ = std::move(surface);
  held_.hold();
  // The view is left out until the page has the picture: drawing it would wait for a frame
  // from the web process, which is busy loading the picture, and hold this copy off the screen.
  gtk_widget_hide(web_);
  gtk_widget_queue_draw(GTK_WIDGET(window_));
}

void FrozenPicture::page_painted() {
  show_view();
  held_.pass_when_allocated();
  if (!surface_ || drop_timer_) return;
  drop_timer_ = g_timeout_add(kKeepAfterPagePaintedMs, +[](gpointer data) {
    auto* self = static_cast<FrozenPicture*>(data);
    self->drop_timer_ = 0;
    self->free_copy();
    return G_SOURCE_REMOVE;
  }, this);
}

void FrozenPicture::show_view() {
  if (gtk_widget_get_visible(web_)) return;
  gtk_widget_show(web_);
  gtk_widget_grab_focus(web_);  // the window's keys go to the page from now on
}

void FrozenPicture::free_copy() {
  if (surface_) gtk_widget_queue_draw(GTK_WIDGET(window_));
  surface_.reset();
}

void FrozenPicture::drop() {
  stop_timer();
  held_.forget();  // the shot is over: nothing is passed on
  show_view();
  free_copy();
}

void FrozenPicture::stop_timer() {
  if (drop_timer_) g_source_remove(drop_timer_);
  drop_timer_ = 0;
}

gboolean FrozenPicture::on_draw(GtkWidget* widget, cairo_t* cr, gpointer data) {
  auto* self = static_cast<FrozenPicture*>(data);
  if (!self->surface_) return FALSE;
  cairo_save(cr);
  // The picture is in physical pixels: one of them on each device pixel.
  double unit = 1.0 / gtk_widget_get_scale_factor(widget);
  cairo_scale(cr, unit, unit);
  cairo_set_source_surface(cr, self->surface_.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_FAST);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_paint(cr);
  cairo_restore(cr);
  step_timing("editor: frozen picture painted");
  return FALSE;  // the view is drawn over it
}

gboolean FrozenPicture::on_input(GtkWidget*, GdkEvent* event, gpointer data) {
  auto* self = static_cast<FrozenPicture*>(data);
  if (!self->held_.holds(event)) return FALSE;
  switch (event->type) {
    case GDK_KEY_PRESS:
      if (event->key.keyval == GDK_KEY_Escape) {
        self->held_.forget();
        if (self->on_escape_) self->on_escape_();
        return TRUE;
      }
      break;
    case GDK_KEY_RELEASE:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_3BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_MOTION_NOTIFY:
      break;
    default:
      return FALSE;
  }
  self->held_.keep(event);
  return TRUE;
}

}  // namespace kelvo::gtk
