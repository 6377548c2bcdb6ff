#pragma once
// The wlroots screen copy protocol as a capture road: the compositor paints the pointer into
// the copies when the user wants it (Kelvo cannot: Wayland does not say where it is).
#include <functional>

#include "platform/capture_roads.h"
#include "platform/wayland/wlr_screencopy.h"

namespace kelvo {

class WlrCaptureRoad : public CaptureRoad {
 public:
  // Asked before each capture; until set, the pointer is left out.
  void set_pointer_wanted(std::function<bool()> wanted) { pointer_wanted_ = std::move(wanted); }

  std::string name() const override { return "wlroots screen copy"; }
  Result<void> open() override { return copy_.connect(); }
  Result<std::vector<MonitorPicture>> capture_all() override {
    return copy_.capture_all(pointer_wanted_ && pointer_wanted_());
  }

 private:
  WlrScreencopy copy_;
  std::function<bool()> pointer_wanted_;
};

}  // namespace kelvo
