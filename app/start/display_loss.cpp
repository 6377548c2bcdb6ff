#include "app/start/display_loss.h"

#include <poll.h>
#include <unistd.h>

#include <atomic>

#include <gdk/gdk.h>
#include <gdk/gdkx.h>
#ifdef GDK_WINDOWING_WAYLAND
#include <gdk/gdkwayland.h>
#endif
#if defined(KELVO_WAYLAND_BACKEND) && defined(GDK_WINDOWING_WAYLAND)
#include <wayland-client.h>
#endif

namespace kelvo {
namespace {

std::function<void(const std::string&)>& lost_handler() {
  static std::function<void(const std::string&)> handler;
  return handler;
}

void report_lost(const std::string& what) {
  // Once: what `lost` does may touch the dead connection and come back here.
  static std::atomic<bool> reported{false};
  if (!reported.exchange(true)) lost_handler()(what);
  _exit(1);  // `lost` returned or came back; the display is unusable all the same
}

// Xlib calls this when the connection fails, in place of GDK's own handler (which ends the
// process); it must not return.
int on_x_connection_lost(::Display* display) {
  const char* name = display ? DisplayString(display) : nullptr;
  report_lost(std::string("the X server ") + (name && *name ? name : "") + " ended the connection");
  return 0;
}

#if defined(KELVO_WAYLAND_BACKEND) && defined(GDK_WINDOWING_WAYLAND)
// A hang-up on the compositor's socket. GDK's event source reads the same socket and ends the
// process on the first failed read or flush, in its prepare or check; this source has a higher
// priority, so once it is ready GLib neither prepares nor checks GDK's source that round.
struct HangUpSource {
  GSource base;
  GPollFD fd;
};

bool hung_up(int fd) {
  pollfd p{fd, POLLIN, 0};
  return ::poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
}

gboolean hang_up_prepare(GSource* source, gint* timeout) {
  *timeout = -1;
  // Also between polls: a socket that hung up while the loop was busy fails GDK's next flush.
  return hung_up(reinterpret_cast<HangUpSource*>(source)->fd.fd);
}

gboolean hang_up_check(GSource* source) {
  return (reinterpret_cast<HangUpSource*>(source)->fd.revents & (G_IO_HUP | G_IO_ERR | G_IO_NVAL)) != 0;
}

gboolean hang_up_dispatch(GSource*, GSourceFunc, gpointer) {
  const char* name = g_getenv("WAYLAND_DISPLAY");
  report_lost(std::string("the Wayland compositor ") + (name && *name ? name : "wayland-0") + " ended the connection");
  return G_SOURCE_REMOVE;
}

GSourceFuncs hang_up_funcs = {hang_up_prepare, hang_up_check, hang_up_dispatch, nullptr, nullptr, nullptr};

void watch_wayland(GdkDisplay* display) {
  wl_display* wl = gdk_wayland_display_get_wl_display(display);
  if (!wl) return;
  GSource* source = g_source_new(&hang_up_funcs, sizeof(HangUpSource));
  auto* hang_up = reinterpret_cast<HangUpSource*>(source);
  hang_up->fd.fd = wl_display_get_fd(wl);
  hang_up->fd.events = G_IO_HUP | G_IO_ERR;
  g_source_add_poll(source, &hang_up->fd);
  g_source_set_priority(source, G_PRIORITY_HIGH);
  g_source_set_name(source, "kelvo display hang-up");
  g_source_attach(source, nullptr);
  g_source_unref(source);
}
#endif

}  // namespace

void watch_display_loss(std::function<void(const std::string& what)> lost) {
  lost_handler() = std::move(lost);
  GdkDisplay* display = gdk_display_get_default();
  if (!display) return;
  // GDK set its handler when it opened the display; this one replaces it.
  if (GDK_IS_X11_DISPLAY(display)) XSetIOErrorHandler(on_x_connection_lost);
#if defined(KELVO_WAYLAND_BACKEND) && defined(GDK_WINDOWING_WAYLAND)
  if (GDK_IS_WAYLAND_DISPLAY(display)) watch_wayland(display);
#endif
}

}  // namespace kelvo
