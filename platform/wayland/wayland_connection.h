#pragma once
// A private connection to the Wayland compositor whose waits all have a time limit, so a
// compositor that stops answering gives an error instead of a hang. Used by one thread at
// a time (its owner serialises calls); any thread may be that thread.
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "base/result.h"

struct wl_display;

namespace kelvo {

class WaylandConnection {
 public:
  // `name`: a socket name or path as WAYLAND_DISPLAY takes it; nullptr for $WAYLAND_DISPLAY.
  static Result<std::unique_ptr<WaylandConnection>> open(const char* name);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* display() const { return display_; }

  // Sends what is queued and dispatches events until `done()` holds or `limit` has passed.
  Result<void> dispatch_until(const std::function<bool()>& done, std::chrono::milliseconds limit);
  // Waits until the compositor has handled every request sent so far (and so sent its events).
  Result<void> roundtrip(std::chrono::milliseconds limit);

 private:
  explicit WaylandConnection(wl_display* display) : display_(display) {}
  // The failure of a broken connection: `text` with the system's reason at its {reason} place.
  Result<void> broken(const char* text) const;

  wl_display* display_;
};

}  // namespace kelvo
