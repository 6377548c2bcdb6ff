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

  // Lists the monitors as they are now and captures each: all in one call under one lock.
  Result<std::vector<MonitorPicture>> capture_all() override;

  // Whether captures go through shared memory (for benchmarks and diagnostics).
  bool uses_shared_memory();

 private:
  struct Connection;
  Result<Connection*> connect();
  Result<ScreenPicture> capture(Connection& conn, const Rect& rect);

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  std::unique_ptr<Connection> connection_;
};

}  // namespace kelvo
