#include "platform/pin_zoom.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

int zoom_after(int percent, int notches) {
  // A zoom off the grid (none is made here) snaps to it with the first notch.
  int64_t snapped = (int64_t(percent) + kPinZoomStep / 2) / kPinZoomStep * kPinZoomStep;
  int64_t wanted = snapped + int64_t(notches) * kPinZoomStep;
  return int(std::clamp<int64_t>(wanted, kPinZoomMin, kPinZoomMax));
}

uint32_t zoomed_side(uint32_t side, int percent) {
  uint64_t scaled = (uint64_t(side) * uint64_t(std::max(percent, 0)) + 50) / 100;
  return uint32_t(std::max<uint64_t>(scaled, 1));
}

int zoom_edge(int edge, double pointer, int old_size, int new_size) {
  if (old_size <= 0) return edge;
  return edge + int(std::lround(pointer - pointer * double(new_size) / double(old_size)));
}

}  // namespace kelvo
