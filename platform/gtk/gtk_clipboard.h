#pragma once
// The system clipboard under X11: one PNG image, owned while Kelvo runs.
#include "platform/services.h"

namespace kelvo {

class GtkImageClipboard : public Clipboard {
 public:
  // Encodes on the calling thread (a worker), then takes the clipboard on the main thread.
  Result<void> write_image(std::vector<uint8_t> rgba, uint32_t width, uint32_t height) override;
  // Takes the clipboard on the main thread with these bytes, without copying them.
  Result<void> write_png(std::shared_ptr<const std::vector<uint8_t>> png) override;
};

}  // namespace kelvo
