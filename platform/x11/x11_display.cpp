/*
 * Answers monitor and pointer questions over a private X connection that is opened on first use
 * and reopened after it breaks. The public methods take the mutex and then call the private
 * helpers, which expect it to be held. Each helper goes through connect() first, so a dead
 * connection is noticed at the start of a call. The monitor list itself comes from the shared
 * RandR code.
 */
#include "platform/x11/x11_display.h"

#include <cstdlib>

#include "base/translate.h"
#include "platform/x11/randr_monitors.h"

namespace kelvo {

X11Display::X11Display(const char* display) {
  if (display) {
    display_ = display;
    display_from_env_ = false;
  }
}

X11Display::~X11Display() {
  if (conn_) xcb_disconnect(conn_);
}

// A broken connection (the server restarted, say) is replaced on the next call.
Result<void> X11Display::connect() {
  if (conn_ && !xcb_connection_has_error(conn_)) return {};
  if (conn_) xcb_disconnect(conn_);
  // The old pointer led into the setup data of the connection just closed.
  screen_ = nullptr;
  int screen_number = 0;
  // xcb_connect returns an object even on failure, which must still be disconnected; it stays in
  // conn_ until the next call or the destructor does that.
  conn_ = xcb_connect(display_from_env_ ? nullptr : display_.c_str(), &screen_number);
  if (xcb_connection_has_error(conn_)) return fail(_("Cannot connect to the X display."));
  xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(conn_));
  for (int i = 0; i < screen_number && it.rem; ++i) xcb_screen_next(&it);
  if (!it.rem) return fail(_("The X display has no screen."));
  screen_ = it.data;
  // Asked again after each reconnect, as the new server may differ.
  randr_monitors_ = x11::has_randr_monitors(conn_);
  return {};
}

Result<std::vector<MonitorInfo>> X11Display::list() {
  if (auto ok = connect(); !ok) return fail(ok.error());
  return x11::list_monitors(conn_, screen_, randr_monitors_);
}

Result<PointerPosition> X11Display::query_pointer() {
  if (auto ok = connect(); !ok) return fail(ok.error());
  xcb_query_pointer_reply_t* reply =
      xcb_query_pointer_reply(conn_, xcb_query_pointer(conn_, screen_->root), nullptr);
  if (!reply) return fail(_("Cannot read the pointer."));
  // On another screen of the display the pointer is on no monitor of ours.
  const bool here = reply->same_screen;
  const PointerPosition at{double(reply->root_x), double(reply->root_y)};
  std::free(reply);
  if (!here) return fail(_("The pointer is on another screen."));
  return at;
}

Result<std::vector<MonitorInfo>> X11Display::monitors() {
  std::lock_guard lock(mutex_);
  return list();
}

Result<PointerPosition> X11Display::pointer() {
  std::lock_guard lock(mutex_);
  return query_pointer();
}

Result<MonitorInfo> X11Display::current_monitor() {
  std::lock_guard lock(mutex_);
  // Uses the helpers, not monitors() and pointer(): the mutex is not recursive.
  auto monitors = list();
  if (!monitors) return fail(monitors.error());
  if (monitors->empty()) return fail(_("No monitor found."));
  // A failed pointer query is no error here; the first monitor serves instead.
  if (auto at = query_pointer())
    if (const MonitorInfo* under = x11::monitor_at(*monitors, at->x, at->y)) return *under;
  return monitors->front();
}

}  // namespace kelvo
