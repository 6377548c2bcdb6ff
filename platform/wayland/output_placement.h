#pragma once
// Where each output's picture goes in Kelvo's desktop of physical pixels.
//
// Wayland compositors lay outputs out in logical pixels (xdg-output's position and size);
// a picture is in physical pixels. The logical layout becomes physical as
// platform/logical_layout.h says: each picture at its own size, touching outputs still
// touching. An output's own scale is its physical width over its logical width, which also
// covers fractional scales that wl_output rounds up.
#include <cstdint>
#include <vector>

namespace kelvo {

struct OutputLayout {
  int32_t logical_x = 0;
  int32_t logical_y = 0;
  int32_t logical_width = 0;  // 0 when the compositor did not say
  int32_t logical_height = 0;
  uint32_t physical_width = 0;  // the picture's size, the output's transform applied
  uint32_t physical_height = 0;
  int32_t integer_scale = 1;  // wl_output's, used only without a logical size
};

struct OutputPlacement {
  int32_t x = 0;
  int32_t y = 0;
  float scale = 1;
};

std::vector<OutputPlacement> place_outputs(const std::vector<OutputLayout>& outputs);

}  // namespace kelvo
