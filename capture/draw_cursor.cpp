// The arrow is drawn from its outline, not copied from the system cursor, so it looks the
// same on every machine. Hard edges: each pixel centre is either inside or not.
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "capture/capture_screens.h"

namespace kelvo {
namespace {

struct Point {
  double x, y;
};

// The outline in cursor units (one physical pixel at 100 %), tip at the origin, y downward.
constexpr std::array<Point, 7> kArrow{{{0, 0}, {0, 17}, {4, 13.2}, {6.8, 19.4}, {9.8, 18}, {7, 12}, {12, 12}}};
constexpr double kArrowWidth = 13;
constexpr double kArrowHeight = 20;
// Sample points closer than this to the outline are border (black), the rest fill (white).
constexpr double kBorder = 1.1;

bool inside_arrow(double u, double v) {
  bool inside = false;
  for (std::size_t k = 0; k < kArrow.size(); ++k) {
    const Point& a = kArrow[k];
    const Point& b = kArrow[(k + 1) % kArrow.size()];
    if ((a.y > v) != (b.y > v)) {
      double x_at_v = a.x + (v - a.y) * (b.x - a.x) / (b.y - a.y);
      if (u < x_at_v) inside = !inside;
    }
  }
  return inside;
}

double distance_to_segment(double u, double v, const Point& a, const Point& b) {
  double dx = b.x - a.x, dy = b.y - a.y;
  double len2 = dx * dx + dy * dy;
  double t = len2 > 0 ? std::clamp(((u - a.x) * dx + (v - a.y) * dy) / len2, 0.0, 1.0) : 0.0;
  double px = a.x + t * dx - u, py = a.y + t * dy - v;
  return std::sqrt(px * px + py * py);
}

double distance_to_outline(double u, double v) {
  double d = std::numeric_limits<double>::infinity();
  for (std::size_t k = 0; k < kArrow.size(); ++k)
    d = std::min(d, distance_to_segment(u, v, kArrow[k], kArrow[(k + 1) % kArrow.size()]));
  return d;
}

}  // namespace

int64_t saturating_i64(double value) {
  if (std::isnan(value)) return 0;
  // 2^63 is exactly representable; anything at or beyond it saturates.
  constexpr double kLimit = 9223372036854775808.0;
  if (value >= kLimit) return std::numeric_limits<int64_t>::max();
  if (value < -kLimit) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(value);  // truncates toward zero
}

void draw_cursor(std::span<uint8_t> pixels, uint32_t width, uint32_t height, int64_t cx, int64_t cy, double scale) {
  const double s = std::max(scale, 1.0);
  const int64_t w = saturating_i64(std::ceil(kArrowWidth * s));
  const int64_t h = saturating_i64(std::ceil(kArrowHeight * s));
  if (w < 0 || h < 0) return;

  // The box is columns 0..w and rows 0..h, both inclusive. Only the part that falls on the
  // picture is visited (128-bit bounds, so huge offsets or scales cannot overflow or spin).
  using Wide = __int128;
  const Wide j_first = std::max<Wide>(0, -Wide(cx));
  const Wide j_last = std::min<Wide>(w, Wide(width) - 1 - cx);
  const Wide i_first = std::max<Wide>(0, -Wide(cy));
  const Wide i_last = std::min<Wide>(h, Wide(height) - 1 - cy);

  for (Wide i = i_first; i <= i_last; ++i) {
    for (Wide j = j_first; j <= j_last; ++j) {
      const Wide alpha_index = ((Wide(cy) + i) * width + Wide(cx) + j) * 4 + 3;
      if (alpha_index >= Wide(pixels.size())) continue;
      const double u = (double(j) + 0.5) / s;
      const double v = (double(i) + 0.5) / s;
      if (!inside_arrow(u, v)) continue;
      const uint8_t shade = distance_to_outline(u, v) < kBorder ? 0 : 255;
      uint8_t* p = pixels.data() + std::size_t(alpha_index - 3);
      p[0] = p[1] = p[2] = shade;
      p[3] = 255;
    }
  }
}

}  // namespace kelvo
