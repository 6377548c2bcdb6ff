/*
 * Gathers each output's logical rectangle and scale in one pass, then has physical_origins place
 * the whole list at once, since an origin depends on the neighbours too. Both lists keep the
 * input's order, so index i is the same output throughout.
 */
#include "platform/wayland/output_placement.h"

#include "platform/logical_layout.h"

namespace kelvo {

std::vector<OutputPlacement> place_outputs(const std::vector<OutputLayout>& outputs) {
  std::vector<LogicalMonitor> logical;
  std::vector<OutputPlacement> placed;
  for (const OutputLayout& o : outputs) {
    const int32_t integer = o.integer_scale > 0 ? o.integer_scale : 1;
    // Without a logical size the compositor's integer scale says it.
    const int32_t width = o.logical_width > 0 ? o.logical_width : int32_t(o.physical_width) / integer;
    const int32_t height = o.logical_height > 0 ? o.logical_height : int32_t(o.physical_height) / integer;
    // A picture 3840 wide shown 2560 logical pixels wide gives 1.5.
    float scale = width > 0 && o.logical_width > 0 ? float(o.physical_width) / float(width) : float(integer);
    if (!(scale > 0)) scale = 1;
    logical.push_back({o.logical_x, o.logical_y, width, height, o.physical_width, o.physical_height});
    placed.push_back({0, 0, scale});
  }
  const auto origins = physical_origins(logical);
  for (std::size_t i = 0; i < placed.size(); ++i) {
    placed[i].x = origins[i].x;
    placed[i].y = origins[i].y;
  }
  return placed;
}

}  // namespace kelvo
