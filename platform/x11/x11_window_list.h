#pragma once
// The top-level windows on X11, as a window manager that follows the freedesktop window
// manager hints reports them: its stacking list on the root window, each client's place in
// root coordinates, grown by the frame the manager draws around it. Any thread; calls are
// serialised on the list's own connection.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/window_list.h"

namespace kelvo {

class X11WindowList : public WindowList {
 public:
  // Connects to `display` (nullptr: $DISPLAY) on first use. Windows whose _NET_WM_PID is
  // `own_pid` are the program's own and left out.
  explicit X11WindowList(const char* display = nullptr, uint32_t own_pid = current_pid());
  ~X11WindowList() override;

  Result<std::vector<Rect>> frames() override;

  static uint32_t current_pid();

 private:
  struct Connection;
  Result<Connection*> connect();

  std::mutex mutex_;
  std::string display_;
  bool display_from_env_ = true;
  uint32_t own_pid_;
  std::unique_ptr<Connection> connection_;
};

}  // namespace kelvo
