#pragma once
// Screen capture where a desktop may offer one of several roads (a compositor protocol, a
// desktop's own D-Bus service, the portal): the roads are tried in the order given, the first
// that opens is kept for the rest of the session, and a session where none opens gets a
// sentence saying what is missing.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kelvo {

// One way of capturing every monitor at once.
class CaptureRoad : public ScreenCapture {
 public:
  // A short name for logs ("screen copy protocol").
  virtual std::string name() const = 0;
  // Whether this desktop offers the road; may connect, and keep the connection for the
  // captures. Fails with what is missing. Called until it succeeds once.
  virtual Result<void> open() = 0;
};

class CaptureRoads : public ScreenCapture {
 public:
  // `roads` in the order to try them, fastest first; `none_open` is the error when no road
  // opens (the notice says "Could not take the screenshot." before it).
  CaptureRoads(std::vector<std::unique_ptr<CaptureRoad>> roads, std::string none_open);

  // Through the road kept, else the first road that opens now. Calls are serialised.
  Result<std::vector<MonitorPicture>> capture_all() override;
  // Through the road kept (or opened now), where it captures the current monitor by itself.
  Result<std::optional<MonitorPicture>> capture_current() override;

  // The road in use, once one has opened (for logs and tests); empty before.
  std::string road_in_use();

 private:
  Result<void> open_road();  // keeps the first road that opens; the caller holds mutex_

  std::mutex mutex_;
  std::vector<std::unique_ptr<CaptureRoad>> roads_;
  std::string none_open_;
  CaptureRoad* kept_ = nullptr;
};

}  // namespace kelvo
