#pragma once
// Screen capture on X11: monitors from RandR, pixels through MIT-SHM (plain GetImage when
// shared memory is not available, e.g. on a remote display). All in physical pixels, the
// root window's coordinates. Safe to call from any thread; calls are serialised.
#include <memory>
#include <mutex>
#include <optional>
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
  // Into the shared memory segment kept between captures, converted there (none without MIT-SHM).
  Result<bool> capture_in_place(const std::optional<Rect>& only, std::size_t room,
                                const std::function<void(Lent&)>& use) override;
  bool can_capture_in_place() override { return uses_shared_memory(); }

  // Whether captures go through shared memory (for benchmarks and diagnostics).
  bool uses_shared_memory();

 private:
  struct Connection;
  Result<Connection*> connect();
  Result<ScreenPicture> capture(Connection& conn, const Rect& rect);
  // MIT-SHM GetImage of `rect` into the kept segment, which must be large enough.
  Result<void> get_image_into_segment(Connection& conn, const Rect& rect);

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  std::unique_ptr<Connection> connection_;
};

}  // namespace kelvo
