#pragma once
// The desktop's top-level windows as the window manager stacks them, for picking a window
// in the editor. Read on a capture thread together with the pictures.
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

class WindowList {
 public:
  virtual ~WindowList() = default;
  // The frames (decorations included) of the windows on screen now, in physical desktop
  // pixels, topmost first. Minimised windows, windows on other workspaces and the program's
  // own windows are left out. Fails with a sentence for the user when the desktop does not
  // say which windows it shows.
  virtual Result<std::vector<Rect>> frames() = 0;
};

}  // namespace kelvo
