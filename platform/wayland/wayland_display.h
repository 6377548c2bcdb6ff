#pragma once
// Monitors and "the monitor the user is on" in a Wayland session. Wayland tells programs
// nothing about the pointer outside their own surfaces, so the current monitor is the
// compositor's answer where it gives one (sway's focused output), else the monitor the pointer
// was last seen on over a Kelvo window, else the first. Safe to call from any thread.
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/services.h"
#include "platform/wayland/output_list.h"

namespace kelvo {

// The outputs as monitors in physical pixels, in the order screen copies come in (left to
// right, then top to bottom), placed as output_placement.h describes.
std::vector<MonitorInfo> monitors_from_places(const std::vector<OutputPlace>& places);

// The monitor among `monitors` named `name`, else the one whose area is `seen` or holds its
// centre, else the first; nothing when there are none.
std::optional<MonitorInfo> pick_current_monitor(const std::vector<MonitorInfo>& monitors,
                                                const std::optional<std::string>& name,
                                                const std::optional<Rect>& seen);

class WaylandDisplay : public Display {
 public:
  // The physical area of the monitor the pointer was last over a Kelvo window on, if known.
  using PointerSeen = std::function<std::optional<Rect>()>;

  // `display`: a socket name or path as WAYLAND_DISPLAY takes it; nullptr for $WAYLAND_DISPLAY.
  explicit WaylandDisplay(const char* display = nullptr);

  // Set once at start-up, before any other call.
  void set_pointer_seen(PointerSeen seen) { pointer_seen_ = std::move(seen); }

  Result<std::vector<MonitorInfo>> monitors() override;
  // Always fails: Wayland does not tell.
  Result<PointerPosition> pointer() override;
  Result<MonitorInfo> current_monitor() override;

 private:
  std::string display_;
  bool display_from_env_ = true;
  PointerSeen pointer_seen_;
};

}  // namespace kelvo
