/*
 * Finds the box around all monitors, then fills one picture per monitor from its part of the
 * image. An image of the box's size is copied row by row; at another size each pixel is looked up
 * singly and taken over without blending. Both ways count from the box's top left corner, not from
 * the desktop's origin.
 */
#include "platform/desktop_cut.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/translate.h"

namespace kelvo {

Result<std::vector<MonitorPicture>> cut_into_monitors(const std::vector<uint8_t>& rgba, uint32_t width,
                                                      uint32_t height, const std::vector<MonitorInfo>& monitors) {
  if (monitors.empty()) return fail(_("The desktop reports no monitors."));
  if (width == 0 || height == 0 || rgba.size() < uint64_t{width} * height * 4)
    return fail(_("The desktop's screenshot is empty."));

  int64_t left = std::numeric_limits<int64_t>::max(), top = left;
  int64_t right = std::numeric_limits<int64_t>::min(), bottom = right;
  for (const MonitorInfo& m : monitors) {
    left = std::min<int64_t>(left, m.area.x);
    top = std::min<int64_t>(top, m.area.y);
    // Widened before the addition, so x plus width cannot overflow 32 bits.
    right = std::max<int64_t>(right, int64_t{m.area.x} + m.area.width);
    bottom = std::max<int64_t>(bottom, int64_t{m.area.y} + m.area.height);
  }
  if (right <= left || bottom <= top) return fail(_("The desktop reports no monitors."));
  const bool same_size = right - left == width && bottom - top == height;
  // Image pixels per desktop pixel, when the desktop drew the image at another scale.
  const double sx = double(width) / double(right - left), sy = double(height) / double(bottom - top);

  std::vector<MonitorPicture> out;
  out.reserve(monitors.size());
  for (const MonitorInfo& m : monitors) {
    MonitorPicture mp;
    mp.scale = m.scale;
    mp.name = m.name;
    ScreenPicture& p = mp.picture;
    p.x = m.area.x;
    p.y = m.area.y;
    p.width = m.area.width;
    p.height = m.area.height;
    p.pixels.resize(size_t{p.width} * p.height * 4);
    // Never negative, as left and top are the minimum: monitors at x -1920 and 0 get ox 0 and
    // 1920.
    const uint64_t ox = uint64_t(m.area.x - left), oy = uint64_t(m.area.y - top);
    for (uint32_t row = 0; row < p.height; ++row) {
      uint8_t* dst = p.pixels.data() + size_t{row} * p.width * 4;
      if (same_size) {
        std::memcpy(dst, rgba.data() + ((oy + row) * width + ox) * 4, size_t{p.width} * 4);
        continue;
      }
      // Samples at the pixel's centre: with sy 0.5, desktop row 3 gives 3.5 * 0.5 = 1.75, so image
      // row 1. The min keeps rounding from reaching past the last row.
      const uint64_t iy = std::min<uint64_t>(uint64_t((double(oy + row) + 0.5) * sy), height - 1);
      for (uint32_t col = 0; col < p.width; ++col) {
        const uint64_t ix = std::min<uint64_t>(uint64_t((double(ox + col) + 0.5) * sx), width - 1);
        std::memcpy(dst + size_t{col} * 4, rgba.data() + (iy * width + ix) * 4, 4);
      }
    }
    out.push_back(std::move(mp));
  }
  return out;
}

}  // namespace kelvo
