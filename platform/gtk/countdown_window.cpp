#include "platform/gtk/countdown_window.h"

#include <glib-unix.h>
#include <xcb/xcb_keysyms.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "base/translate.h"
#include "platform/gtk/main_thread.h"

namespace kelvo::gtk {
namespace {

constexpr int kSize = 88;    // logical pixels, square
constexpr int kMargin = 24;  // from the monitor's edges
constexpr xcb_keysym_t kEscapeSym = 0xff1b;
// After the X server has unmapped the window, the windows below it repaint the uncovered
// area on their own time; a compositor needs a frame as well.
constexpr auto kRepaintPause = std::chrono::milliseconds(150);

constexpr const char* kCss =
    "window { background-color: rgba(24, 24, 28, 0.88); border-radius: 14px; }"
    "label { color: #ffffff; font-size: 40px; font-weight: bold; }";

}  // namespace

GtkCountdown::~GtkCountdown() {
  if (watch_) g_source_remove(watch_);
  if (conn_) xcb_disconnect(conn_);
  if (window_) gtk_widget_destroy(window_);
}

void GtkCountdown::show(uint32_t seconds, std::function<void()> on_escape) {
  {
    std::lock_guard lock(mutex_);
    on_escape_ = std::move(on_escape);
  }
  run_on_main([this, seconds] {
    bool first = !window_ || !gtk_widget_get_visible(window_);
    if (!window_) create_window();
    gtk_label_set_text(GTK_LABEL(label_), std::to_string(seconds).c_str());
    if (first) {
      place_window();
      gtk_widget_show_all(window_);
      grab_escape();
    }
  });
}

void GtkCountdown::hide() {
  run_on_main([this] {
    release_escape();
    if (!window_ || !gtk_widget_get_visible(window_)) return;
    gtk_widget_hide(window_);
    // A round trip: once it returns, the server has taken the window off the screen, and any
    // capture asked for later, on any connection, comes after that.
    gdk_display_sync(gtk_widget_get_display(window_));
  });
  {
    std::lock_guard lock(mutex_);
    on_escape_ = nullptr;
  }
  std::this_thread::sleep_for(kRepaintPause);
}

void GtkCountdown::create_window() {
  window_ = gtk_window_new(GTK_WINDOW_POPUP);
  gtk_window_set_title(GTK_WINDOW(window_), _("Kelvo countdown"));
  gtk_window_set_accept_focus(GTK_WINDOW(window_), FALSE);
  gtk_window_set_keep_above(GTK_WINDOW(window_), TRUE);
  gtk_window_set_default_size(GTK_WINDOW(window_), kSize, kSize);
  gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
  gtk_widget_set_size_request(window_, kSize, kSize);
  label_ = gtk_label_new("");
  gtk_container_add(GTK_CONTAINER(window_), label_);

  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, kCss, -1, nullptr);
  for (GtkWidget* w : {window_, label_})
    gtk_style_context_add_provider(gtk_widget_get_style_context(w), GTK_STYLE_PROVIDER(css),
                                   GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
}

// The bottom-right corner of the monitor the pointer is on (GDK's logical pixels).
void GtkCountdown::place_window() {
  GdkDisplay* display = gdk_display_get_default();
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  GdkRectangle area{0, 0, kSize + 2 * kMargin, kSize + 2 * kMargin};
  if (monitor) gdk_monitor_get_geometry(monitor, &area);
  gtk_window_move(GTK_WINDOW(window_), area.x + area.width - kSize - kMargin, area.y + area.height - kSize - kMargin);
}

// Escape with any modifiers, on a connection of our own whose events the main loop reads.
// When another program holds the key, Escape just does not cancel; another request still does.
void GtkCountdown::grab_escape() {
  if (!conn_) {
    int screen_number = 0;
    conn_ = xcb_connect(nullptr, &screen_number);
    if (xcb_connection_has_error(conn_)) {
      xcb_disconnect(conn_);
      conn_ = nullptr;
      return;
    }
    auto it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
    for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
    root_ = it.rem ? it.data->root : 0;
    watch_ = g_unix_fd_add(xcb_get_file_descriptor(conn_), G_IO_IN, on_x_event, this);
  }
  if (!root_ || !grabbed_.empty()) return;
  xcb_key_symbols_t* syms = xcb_key_symbols_alloc(conn_);
  if (xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, kEscapeSym)) {
    for (xcb_keycode_t* c = codes; *c != XCB_NO_SYMBOL; ++c) {
      xcb_grab_key(conn_, 1, root_, XCB_MOD_MASK_ANY, *c, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
      grabbed_.push_back(*c);
    }
    std::free(codes);
  }
  xcb_key_symbols_free(syms);
  xcb_flush(conn_);
}

void GtkCountdown::release_escape() {
  if (!conn_) return;
  for (xcb_keycode_t code : grabbed_) xcb_ungrab_key(conn_, code, root_, XCB_MOD_MASK_ANY);
  grabbed_.clear();
  xcb_flush(conn_);
}

gboolean GtkCountdown::on_x_event(gint, GIOCondition, gpointer data) {
  auto* self = static_cast<GtkCountdown*>(data);
  bool escape = false;
  while (xcb_generic_event_t* event = xcb_poll_for_event(self->conn_)) {
    // Errors (a grab another program holds) arrive here too and are let go.
    if ((event->response_type & 0x7f) == XCB_KEY_PRESS) escape = true;
    std::free(event);
  }
  if (xcb_connection_has_error(self->conn_)) {
    self->watch_ = 0;
    return G_SOURCE_REMOVE;
  }
  if (escape) {
    std::function<void()> on_escape;
    {
      std::lock_guard lock(self->mutex_);
      on_escape = self->on_escape_;
    }
    if (on_escape) on_escape();
  }
  return G_SOURCE_CONTINUE;
}

}  // namespace kelvo::gtk
