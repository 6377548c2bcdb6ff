#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo {

// A rectangle in physical desktop pixels (X11 root coordinates).
struct Rect {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  bool operator==(const Rect&) const = default;
};

struct PointerPosition {
  double x = 0;
  double y = 0;
};

// One monitor's capture: straight RGBA, rows from the top, alpha 255, physical pixels.
struct ScreenPicture {
  std::vector<uint8_t> pixels;
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// A monitor's finished picture (as ScreenPicture) in memory that is only lent for a moment.
struct PictureView {
  const uint8_t* rgba = nullptr;  // width * height * 4 bytes
  int32_t x = 0;
  int32_t y = 0;
  uint32_t width = 0;
  uint32_t height = 0;
};

// One monitor as a capture back-end hands it over: its picture (placed in physical desktop
// pixels), the monitor's scale factor and the name the display server gives it.
struct MonitorPicture {
  ScreenPicture picture;
  float scale = 1;
  std::string name;
};

}  // namespace kelvo
