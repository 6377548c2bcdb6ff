/*
 * Wraps a libwayland connection so that waiting for events ends at a deadline. open() makes the
 * connection, and dispatch_until runs the event loop: dispatch what is queued, announce a read,
 * flush, poll, read, dispatch again. roundtrip is built on it, with a sync callback as the
 * condition. Failures of the connection itself go through broken(), which turns libwayland's
 * stored error into a message.
 */
#include "platform/wayland/wayland_connection.h"
#include "base/translate.h"

#include <poll.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <wayland-client.h>

namespace kelvo {
namespace {

using Clock = std::chrono::steady_clock;

int remaining_ms(Clock::time_point deadline) {
  // Never negative, because poll takes a negative timeout as no limit at all.
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? int(left) : 0;
}

std::string seconds_text(std::chrono::milliseconds limit) {
  char text[32];
  // %g drops trailing zeros: 2000 ms reads as 2 and 1500 ms as 1.5.
  std::snprintf(text, sizeof text, "%g", double(limit.count()) / 1000);
  return text;
}

}  // namespace

Result<std::unique_ptr<WaylandConnection>> WaylandConnection::open(const char* name) {
  // Used for the check and the message only; wl_display_connect gets the original name and reads
  // the variable itself when that is null.
  const char* shown = name ? name : std::getenv("WAYLAND_DISPLAY");
  if (!shown || !*shown) return fail(_("No Wayland display: WAYLAND_DISPLAY is not set."));
  // Cleared so that an older error is not reported as the reason for this one.
  errno = 0;
  wl_display* display = wl_display_connect(name);
  if (!display) {
    return fail(fill(_("Cannot connect to the Wayland display {display}: {reason}."),
                     {{"display", shown}, {"reason", errno ? std::strerror(errno) : _("unknown error")}}));
  }
  return std::unique_ptr<WaylandConnection>(new WaylandConnection(display));
}

WaylandConnection::~WaylandConnection() { wl_display_disconnect(display_); }

Result<void> WaylandConnection::broken(const char* text) const {
  // libwayland keeps the first fatal error of a display. EPROTO means the compositor rejected a
  // request, and then the interface and code say more than the system's text; errno serves only
  // when no error was stored.
  const int error = wl_display_get_error(display_);
  if (error == EPROTO) {
    const wl_interface* interface = nullptr;
    uint32_t id = 0;
    const uint32_t code = wl_display_get_protocol_error(display_, &interface, &id);
    return fail(fill(_("The compositor ended the connection over a protocol error ({interface} error {code})."),
                     {{"interface", interface ? interface->name : "?"}, {"code", std::to_string(code)}}));
  }
  return fail(fill(text, {{"reason", std::strerror(error ? error : errno)}}));
}

Result<void> WaylandConnection::dispatch_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = Clock::now() + limit;
  // Events already queued may be enough to satisfy done(), and then nothing is waited for.
  if (wl_display_dispatch_pending(display_) < 0) return broken(_("The connection to the compositor broke while reading events: {reason}."));
  while (!done()) {
    // The documented way to wait for events with a time limit: announce the read, flush,
    // poll, then read (or cancel), so no event queued by another reader is missed.
    while (wl_display_prepare_read(display_) != 0) {
      // prepare_read refuses while events are queued, so they are dispatched first.
      if (wl_display_dispatch_pending(display_) < 0) return broken(_("The connection to the compositor broke while reading events: {reason}."));
      // No read has been announced at this point, so there is none to cancel.
      if (done()) return {};
    }
    pollfd fd{wl_display_get_fd(display_), POLLIN, 0};
    // A full socket buffer makes flush return EAGAIN; then wait until it can take more.
    while (wl_display_flush(display_) < 0) {
      if (errno != EAGAIN) {
        // After a successful prepare_read, each way out must either read or cancel, or other
        // threads reading this display would wait for it.
        wl_display_cancel_read(display_);
        return broken(_("The connection to the compositor broke while sending requests: {reason}."));
      }
      pollfd out{fd.fd, POLLOUT, 0};
      if (poll(&out, 1, remaining_ms(deadline)) <= 0) {
        wl_display_cancel_read(display_);
        return fail(fill(_("The compositor did not take Kelvo's requests within {seconds} s."), {{"seconds", seconds_text(limit)}}));
      }
    }
    int ready;
    do {
      // The time left is worked out anew after each interruption, so signals do not extend the
      // wait.
      ready = poll(&fd, 1, remaining_ms(deadline));
    } while (ready < 0 && errno == EINTR);
    if (ready <= 0) {
      wl_display_cancel_read(display_);
      if (ready < 0) return broken(_("The connection to the compositor broke while waiting for events: {reason}."));
      return fail(fill(_("The compositor did not answer within {seconds} s."), {{"seconds", seconds_text(limit)}}));
    }
    // Reading ends the announced read even when it fails, so no cancel follows. It only queues the
    // events; the dispatch after it runs the listeners, which is what can change done().
    if (wl_display_read_events(display_) < 0) return broken(_("The connection to the compositor broke while reading events: {reason}."));
    if (wl_display_dispatch_pending(display_) < 0) return broken(_("The connection to the compositor broke while reading events: {reason}."));
  }
  return {};
}

Result<void> WaylandConnection::roundtrip(std::chrono::milliseconds limit) {
  bool done = false;
  // The compositor handles requests in order, so its reply to this one shows that the earlier ones
  // were handled.
  wl_callback* callback = wl_display_sync(display_);
  static const wl_callback_listener listener = {
      .done = [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
  wl_callback_add_listener(callback, &listener, &done);
  auto waited = dispatch_until([&] { return done; }, limit);
  // The listener writes to a local variable. Destroying the callback on failure too keeps a late
  // reply from writing to it after this function has returned.
  wl_callback_destroy(callback);
  return waited;
}

}  // namespace kelvo
