#pragma once
// Where each monitor's picture goes in Kelvo's desktop of physical pixels when the desktop
// lays its monitors out in logical pixels (Wayland compositors; GDK's monitor geometry).
//
// Every picture keeps its physical size and is never rescaled. Along each axis a monitor
// starts at its logical place times the smallest scale of the layout, or further on where a
// monitor before it on that axis needs the room for its picture: one beside it (the two
// share rows), or, on the horizontal axis, one diagonally before it. So monitors that touch
// in the layout touch in the picture whatever their scales (scale 1 at 0,0 and scale 2 at
// logical 1920,0 put the second at physical 1920), pictures never overlap (two monitors
// apart in the layout are kept apart along one axis at least), and with one scale everywhere
// the layout is simply multiplied by it, as the compositor's own picture of the whole desktop
// has it. Mixed scales have no such common picture (the compositor's resamples the outputs of
// smaller scale); here each keeps its own pixels 1:1. The whole is then moved so that a
// monitor at logical 0 stays at physical 0 on that axis.
#include <cstdint>
#include <vector>

namespace kelvo {

struct LogicalMonitor {
  int32_t x = 0, y = 0;                              // logical place
  int32_t width = 0, height = 0;                     // logical size
  uint32_t physical_width = 0, physical_height = 0;  // the picture's size
};

struct PhysicalOrigin {
  int32_t x = 0, y = 0;
};

// The physical top-left corner of each monitor, in the order given.
std::vector<PhysicalOrigin> physical_origins(const std::vector<LogicalMonitor>& monitors);

}  // namespace kelvo
