#pragma once
// Monitors and the pointer on X11, asked on the calling thread over a connection of its own
// (never through the toolkit's main thread). Safe to call from any thread; calls are serialised.
#include <xcb/xcb.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/services.h"

namespace kelvo {

class X11Display : public Display {
 public:
  // Connects to `display` (nullptr: $DISPLAY) on first use.
  explicit X11Display(const char* display = nullptr);
  ~X11Display() override;
  X11Display(const X11Display&) = delete;
  X11Display& operator=(const X11Display&) = delete;

  // RandR monitors, as capture lists them.
  Result<std::vector<MonitorInfo>> monitors() override;
  // The root window's pointer position: physical pixels.
  Result<PointerPosition> pointer() override;
  // The first monitor under the pointer, else the first monitor.
  Result<MonitorInfo> current_monitor() override;

 private:
  Result<void> connect();
  Result<std::vector<MonitorInfo>> list();
  Result<PointerPosition> query_pointer();

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  xcb_connection_t* conn_ = nullptr;
  const xcb_screen_t* screen_ = nullptr;
  bool randr_monitors_ = false;
};

}  // namespace kelvo
