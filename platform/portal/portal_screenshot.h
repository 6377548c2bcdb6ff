#pragma once
// Screen capture through the desktop portal's Screenshot (GNOME and any desktop without a
// faster road): one non-interactive request, answered with a PNG of every monitor stitched
// together, which is read, deleted at once and cut into the monitors. A refusal,
// cancellation or silence becomes an error text; the next call starts afresh.
#include <chrono>
#include <mutex>
#include <string>

#include "platform/capture_roads.h"
#include "platform/portal/portal_bus.h"

namespace kelvo {

class PortalScreenshot : public CaptureRoad {
 public:
  // `display` says where the monitors are (physical pixels) and must outlive this.
  // `answer_limit`: how long the desktop may take to answer. `bus_address`: empty for the
  // session bus, else the address of another bus (tests).
  explicit PortalScreenshot(Display& display, std::chrono::milliseconds answer_limit = std::chrono::seconds(10),
                            std::string bus_address = {});

  std::string name() const override { return "desktop portal screenshot"; }
  // Whether the desktop offers the portal's Screenshot; fails with what is missing.
  Result<void> open() override;

  // Blocks up to the answer limit; calls are serialised.
  Result<std::vector<MonitorPicture>> capture_all() override;

 private:

  Display& display_;
  std::chrono::milliseconds answer_limit_;
  std::string bus_address_;
  std::mutex mutex_;
  BusPtr bus_;
};

// The portal's non-interactive Screenshot request (no parent window), answered within `limit`.
Result<PortalResponse> request_screenshot(GDBusConnection* bus, std::chrono::milliseconds limit);

// The local file an answer's "uri" names; empty when there is none.
std::string answered_file(GVariant* results);

}  // namespace kelvo
