#pragma once
// Cutting one picture of the whole desktop (as some desktops hand it over: every monitor
// stitched into one image) into one picture per monitor.
#include <cstdint>
#include <vector>

#include "base/result.h"
#include "platform/image.h"
#include "platform/services.h"

namespace kelvo {

// `rgba`: width×height straight RGBA pixels, rows from the top, covering the box around
// every monitor. Each monitor gets its own picture in physical pixels, in the order given.
// When the image's size is not the box's (the desktop drew it at another scale), each
// monitor's pixels are sampled from their place in the image.
Result<std::vector<MonitorPicture>> cut_into_monitors(const std::vector<uint8_t>& rgba, uint32_t width,
                                                      uint32_t height, const std::vector<MonitorInfo>& monitors);

}  // namespace kelvo
