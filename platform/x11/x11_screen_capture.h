#pragma once
// Screen capture on X11: monitors from RandR, pixels through MIT-SHM (plain GetImage when
// shared memory is not available, e.g. on a remote display). All in physical pixels, the
// root window's coordinates. Safe to call from any thread; calls are serialised.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image.h"
#include "platform/services.h"

namespace kelvo {

class X11ScreenCapture : public ScreenCapture {
 public:
  // Connects to `display` (nullptr: $DISPLAY) on first use, on its own connection.
  explicit X11ScreenCapture(const char* display = nullptr);
  ~X11ScreenCapture() override;

  // Lists the monitors as they are now; later calls refer to this list.
  Result<std::vector<Monitor>> monitors() override;
  Result<int32_t> monitor_x(const Monitor& m) override;
  Result<int32_t> monitor_y(const Monitor& m) override;
  // Xft.dpi / 96 from the root window's resources (what toolkits scale by); 1.0 without it.
  Result<float> monitor_scale(const Monitor& m) override;
  Result<ScreenPicture> capture(const Monitor& m) override;

  // Whether captures go through shared memory (for benchmarks and diagnostics).
  bool uses_shared_memory();

 private:
  struct Connection;
  Result<Connection*> connect();
  Result<Rect> rect_of(const Monitor& m);

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  std::unique_ptr<Connection> connection_;
  std::vector<Rect> monitors_;
};

}  // namespace kelvo
