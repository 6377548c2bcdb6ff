#pragma once
// The windows a sway session shows, from its IPC tree: sway lays them out itself and tells
// any client where each one is (in logical pixels, made physical here as the outputs are).
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/services.h"
#include "platform/window_list.h"

namespace kelvo {

class SwayWindowList : public WindowList {
 public:
  explicit SwayWindowList(Display& display);
  Result<std::vector<Rect>> frames() override;

 private:
  Display& display_;
};

// The pure part, for tests: the visible windows of a GET_TREE reply other than those of
// `own_pid`, topmost first (on each workspace a full-screen window, then the floating ones
// from the top, then the tiled ones), in physical pixels of `monitors` (matched by output name).
Result<std::vector<Rect>> windows_in_sway_tree(std::string_view tree, const std::vector<MonitorInfo>& monitors,
                                               uint32_t own_pid);

}  // namespace kelvo
