#pragma once
// Screen capture on wlroots compositors (sway, Hyprland, river, ...): every output copied
// with zwlr_screencopy_manager_v1 into wl_shm buffers, placed with xdg-output's logical
// layout (see output_placement.h for how that maps to physical pixels). Its own Wayland
// connection, opened on first use and kept (with the buffers) between captures; safe to call
// from any thread, calls are serialised. Every wait has a time limit.
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"
#include "platform/image.h"

namespace kelvo {

class WlrScreencopy {
 public:
  // `display`: a socket name or path as WAYLAND_DISPLAY takes it; nullptr for $WAYLAND_DISPLAY.
  explicit WlrScreencopy(const char* display = nullptr,
                         std::chrono::milliseconds wait_limit = std::chrono::milliseconds(2000));
  ~WlrScreencopy();
  WlrScreencopy(const WlrScreencopy&) = delete;
  WlrScreencopy& operator=(const WlrScreencopy&) = delete;

  // Connects (once; the connection is kept) and checks the compositor offers what a capture
  // needs. The error text says what is missing.
  Result<void> connect();

  // Every output's picture (straight RGBA, rows from the top, alpha 255, the output's
  // rotation undone), placed in physical pixels, left to right then top to bottom; with the
  // pointer painted in when `with_pointer`. The error text says what is missing or failed.
  Result<std::vector<MonitorPicture>> capture_all(bool with_pointer = false);

 private:
  struct Session;
  Result<Session*> session();

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  std::chrono::milliseconds wait_limit_;
  std::unique_ptr<Session> session_;
};

}  // namespace kelvo
