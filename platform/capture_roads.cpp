/*
 * Opens a road on the first capture and sends the later ones through it. Captures and road_in_use
 * take mutex_, so road_in_use waits while a capture runs. open_road must succeed before kept_ is
 * used.
 */
#include "platform/capture_roads.h"

#include <cstdio>

namespace kelvo {

CaptureRoads::CaptureRoads(std::vector<std::unique_ptr<CaptureRoad>> roads, std::string none_open)
    : roads_(std::move(roads)), none_open_(std::move(none_open)) {}

Result<std::vector<MonitorPicture>> CaptureRoads::capture_all() {
  std::lock_guard lock(mutex_);
  if (auto opened = open_road(); !opened) return fail(opened.error());
  return kept_->capture_all();
}

Result<std::optional<MonitorPicture>> CaptureRoads::capture_current() {
  std::lock_guard lock(mutex_);
  if (auto opened = open_road(); !opened) return fail(opened.error());
  return kept_->capture_current();
}

Result<void> CaptureRoads::open_road() {
  // When no road opens, kept_ stays null and the next capture tries them all again from the first.
  if (!kept_) {
    for (auto& road : roads_) {
      auto opened = road->open();
      if (opened) {
        // roads_ owns the object and is not changed after construction, so this plain pointer
        // stays valid.
        kept_ = road.get();
        break;
      }
      // Only a developer can tell why a road was passed over; the user gets none_open_.
      std::fprintf(stderr, "kelvo: capture road \"%s\" not offered: %s\n", road->name().c_str(),
                   opened.error().c_str());
    }
    if (!kept_) return fail(none_open_);
  }
  return {};
}

std::string CaptureRoads::road_in_use() {
  std::lock_guard lock(mutex_);
  return kept_ ? kept_->name() : std::string();
}

}  // namespace kelvo
