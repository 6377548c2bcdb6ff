#pragma once
// Pins: finished pictures held on top of the desktop in borderless windows of their own, as
// many as the user opens. They outlive the editor and go with the program.
#include <cstdint>
#include <functional>
#include <vector>

#include "base/result.h"

namespace kelvo {

// A picture to pin: straight RGBA rows from the top, and where its top-left pixel goes on the
// desktop (physical desktop pixels).
struct PinPicture {
  std::vector<uint8_t> rgba;
  uint32_t width = 0;
  uint32_t height = 0;
  int32_t x = 0;
  int32_t y = 0;
};

// What a pin's menu asks the program to do with the pin's picture (straight RGBA, as pinned).
// Called on the thread that shows the pins; the work itself belongs elsewhere.
struct PinActions {
  std::function<void(std::vector<uint8_t> rgba, uint32_t width, uint32_t height)> copy;
  std::function<void(std::vector<uint8_t> rgba, uint32_t width, uint32_t height)> save;
};

class PinBoard {
 public:
  virtual ~PinBoard() = default;
  // Set once, before the first pin opens.
  virtual void set_actions(PinActions actions) = 0;
  // Opens one more pin showing the picture at 100 %; may be called from any thread.
  virtual Result<void> open(PinPicture picture) = 0;
};

}  // namespace kelvo
