// How long a global shortcut takes from the X server to our handler: synthetic presses
// (XTEST) on a private Xvfb, timed until the shortcut service's thread calls back. The
// reference is one plain request/reply round trip to the same server.
#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "platform/x11/x11_hotkeys.h"
#include "tests/support/xvfb_server.h"

using Clock = std::chrono::steady_clock;

namespace {

struct Figures {
  double median_us, p90_us;
};

// Takes a copy, because sorting would disturb the caller's order. The list must not be empty; 300
// values give the entries at index 150 for the median and 270 for the 90th percentile.
Figures figures(std::vector<double> us) {
  std::sort(us.begin(), us.end());
  return {us[us.size() / 2], us[us.size() * 9 / 10]};
}

}  // namespace

int main() {
  auto server = kelvo::testing_support::XvfbServer::start("640x480x24");
  if (!server) {
    std::fprintf(stderr, "Xvfb is not available\n");
    return 1;
  }
  auto service = kelvo::X11HotkeyService::connect(server->display().c_str());
  if (!service) {
    std::fprintf(stderr, "%s\n", service.error().c_str());
    return 1;
  }
  // The handler runs on the service's thread while main waits, so the count is read and changed
  // only under this mutex.
  std::mutex mutex;
  std::condition_variable arrived;
  int presses = 0;
  (*service)->set_handler([&](kelvo::ShortcutAction) {
    std::lock_guard lock(mutex);
    ++presses;
    arrived.notify_all();
  });
  if (!(*service)->bind(kelvo::ShortcutAction::Shot, {0, "F12"})) {
    std::fprintf(stderr, "cannot register F12\n");
    return 1;
  }

  // The presses come from a connection separate from the service's, so they reach it through the
  // server as another client's input would.
  xcb_connection_t* conn = xcb_connect(server->display().c_str(), nullptr);
  xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(conn)).data->root;
  xcb_key_symbols_t* syms = xcb_key_symbols_alloc(conn);
  // XTEST takes keycodes, which depend on the server's keyboard map, so the key symbol is looked
  // up first. The list belongs to the caller and is freed once its first code is copied.
  xcb_keycode_t* codes = xcb_key_symbols_get_keycode(syms, 0xffc9);  // F12
  xcb_keycode_t f12 = codes[0];
  std::free(codes);

  constexpr int kRounds = 300;
  std::vector<double> delivery, round_trip;
  for (int i = 0; i < kRounds; ++i) {
    auto start = Clock::now();
    xcb_test_fake_input(conn, XCB_KEY_PRESS, f12, XCB_CURRENT_TIME, root, 0, 0, 0);
    // xcb only queues requests; without the flush the press could stay in the buffer and the wait
    // below would not end.
    xcb_flush(conn);
    {
      std::unique_lock lock(mutex);
      // Round 0 waits for a count of 1, round 1 for 2. Testing the count also covers a press that
      // arrived before the wait began.
      arrived.wait(lock, [&] { return presses > i; });
    }
    delivery.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    // The key must go up again before the next round can press it. This request is sent out by the
    // round trip that follows.
    xcb_test_fake_input(conn, XCB_KEY_RELEASE, f12, XCB_CURRENT_TIME, root, 0, 0, 0);

    start = Clock::now();
    std::free(xcb_get_input_focus_reply(conn, xcb_get_input_focus(conn), nullptr));
    round_trip.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
  }
  auto d = figures(delivery), r = figures(round_trip);
  std::printf("shortcut press to handler: median %.0f us, p90 %.0f us (%d presses)\n", d.median_us, d.p90_us, kRounds);
  std::printf("reference X round trip:    median %.0f us, p90 %.0f us\n", r.median_us, r.p90_us);
  xcb_key_symbols_free(syms);
  xcb_disconnect(conn);
  return 0;
}
