#pragma once
// Screen capture on KDE Plasma through KWin's own screenshot service: each monitor asked by
// its output name, or the active screen alone for the full-screen save, its raw pixels written
// by KWin into a pipe. KWin serves only programs whose
// installed desktop entry grants them the interface (X-KDE-DBUS-Restricted-Interfaces).
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

#include "platform/capture_roads.h"
#include "platform/portal/portal_bus.h"

namespace kelvo {

class KwinScreenshot : public CaptureRoad {
 public:
  // `display` gives the monitors with their output names and must outlive this.
  // `include_pointer`, when set and true at a capture, has KWin paint the pointer in.
  // `limit`: how long one monitor may take. `bus_address`: empty for the session bus.
  explicit KwinScreenshot(Display& display, std::function<bool()> include_pointer = {},
                          std::chrono::milliseconds limit = std::chrono::seconds(5), std::string bus_address = {});

  std::string name() const override { return "KWin screenshot service"; }
  // Whether KWin runs and offers its screenshot service; fails with what is missing.
  Result<void> open() override;

  // Asked before each capture: whether KWin paints the pointer in.
  void set_pointer_wanted(std::function<bool()> wanted);

  Result<std::vector<MonitorPicture>> capture_all() override;
  // KWin's active screen (the one under the pointer) in one call, placed on the monitor KWin
  // names.
  Result<std::optional<MonitorPicture>> capture_current() override;

 private:
  struct Shot {
    std::vector<uint8_t> rgba;
    uint32_t width = 0, height = 0;
    std::string screen;  // the output's name, where KWin says it
  };
  Result<MonitorPicture> capture_output(const MonitorInfo& monitor, bool with_pointer);
  // One capture call: `method` with the output's name first when `screen` is given. The
  // caller holds mutex_ and has the bus.
  Result<Shot> take(const char* method, const char* screen, bool with_pointer);

  Display& display_;
  std::function<bool()> include_pointer_;
  std::chrono::milliseconds limit_;
  std::string bus_address_;
  std::mutex mutex_;
  BusPtr bus_;
};

// KWin's pixel layouts (Qt's image format numbers) as straight RGBA: 4 (RGB32), 5 (ARGB32) and
// 6 (premultiplied ARGB32) are B, G, R, A bytes in memory; 16, 17 and 18 (RGBX/RGBA8888) are
// R, G, B, A. Fails for any other format or rows shorter than the stride says.
Result<std::vector<uint8_t>> kwin_pixels_to_rgba(const std::vector<uint8_t>& raw, uint32_t width, uint32_t height,
                                                 uint32_t stride, uint32_t format);

}  // namespace kelvo
