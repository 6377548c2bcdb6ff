/*
 * Works in two passes, because positions are multiplied by the largest scale, which is known only
 * once every output has been seen. Results keep the order of the input.
 */
#include "platform/wayland/output_placement.h"

#include <algorithm>
#include <cmath>

namespace kelvo {

std::vector<OutputPlacement> place_outputs(const std::vector<OutputLayout>& outputs) {
  std::vector<OutputPlacement> placed;
  float largest = 1;
  for (const OutputLayout& o : outputs) {
    float scale = o.logical_width > 0 ? float(o.physical_width) / float(o.logical_width) : float(o.integer_scale);
    // Written as a negation so that NaN is caught along with 0 and negative scales.
    if (!(scale > 0)) scale = 1;
    largest = std::max(largest, scale);
    placed.push_back({0, 0, scale});
  }
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    placed[i].x = int32_t(std::lround(double(outputs[i].logical_x) * largest));
    placed[i].y = int32_t(std::lround(double(outputs[i].logical_y) * largest));
  }
  return placed;
}

}  // namespace kelvo
