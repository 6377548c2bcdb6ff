#pragma once
// Turning one output's screen copy, as the compositor wrote it into shared memory, into the
// picture the user sees: straight RGBA, rows from the top, alpha 255.
#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

// The wl_shm formats a screen copy may come in that Kelvo reads (values from the wire).
enum class ShmFormat : uint32_t {
  argb8888 = 0,
  xrgb8888 = 1,
  abgr8888 = 0x34324241,  // 'AB24'
  xbgr8888 = 0x34324258,  // 'XB24'
};

bool shm_format_readable(uint32_t format);

// A frame in the output's own buffer orientation, as the compositor describes it.
struct ShmFrame {
  const uint8_t* data = nullptr;
  uint32_t format = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  bool y_invert = false;  // the frame's rows run from the bottom up
};

// The picture the user sees on an output whose wl_output transform is `transform`
// (0 normal, 1-3 rotated 90/180/270 degrees counter-clockwise, 4-7 the same after a flip
// around the vertical axis): the compositor wrote the frame with that transform applied, so
// it is undone here, after the y-invert flag. The picture sits at 0,0; the caller places it.
Result<ScreenPicture> shm_frame_to_rgba(const ShmFrame& frame, int32_t transform);

}  // namespace kelvo
