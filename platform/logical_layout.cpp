#include "platform/logical_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>

namespace kelvo {
namespace {

struct Span {
  int64_t from, to;  // logical, from < to
  int64_t physical;  // the picture's length
};

bool apart(const Span& a, const Span& b) { return a.to <= b.from || b.to <= a.from; }

// The physical start of each monitor along one axis; `other` is the same monitors along the
// other axis. `diagonal`: whether monitors apart on both axes are kept apart along this one.
std::vector<int64_t> place_axis(const std::vector<Span>& spans, const std::vector<Span>& other, bool diagonal) {
  const std::size_t n = spans.size();
  double smallest = 0;
  for (const Span& s : spans) {
    const double scale = double(s.physical) / double(s.to - s.from);
    if (smallest == 0 || scale < smallest) smallest = scale;
  }
  std::vector<std::size_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Whatever needs room before a monitor starts before it, so it is placed first.
  std::ranges::stable_sort(order, [&](std::size_t a, std::size_t b) { return spans[a].from < spans[b].from; });
  std::vector<int64_t> at(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    at[i] = std::llround(double(spans[i].from) * smallest);
    for (std::size_t j : std::span(order).first(k)) {
      const bool before = spans[j].to <= spans[i].from;
      if (before && (!apart(other[i], other[j]) || diagonal)) at[i] = std::max(at[i], at[j] + spans[j].physical);
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (spans[i].from == 0) {
      const int64_t shift = at[i];
      for (int64_t& a : at) a -= shift;
      break;
    }
  return at;
}

int32_t clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

std::vector<PhysicalOrigin> physical_origins(const std::vector<LogicalMonitor>& monitors) {
  std::vector<Span> xs, ys;
  for (const LogicalMonitor& m : monitors) {
    xs.push_back({m.x, int64_t(m.x) + std::max(1, m.width), int64_t(m.physical_width)});
    ys.push_back({m.y, int64_t(m.y) + std::max(1, m.height), int64_t(m.physical_height)});
  }
  const auto x = place_axis(xs, ys, true), y = place_axis(ys, xs, false);
  std::vector<PhysicalOrigin> out;
  for (std::size_t i = 0; i < monitors.size(); ++i) out.push_back({clamp32(x[i]), clamp32(y[i])});
  return out;
}

}  // namespace kelvo
