#pragma once
#include <cstdint>
#include <string>

namespace kelvo {

// The ten user settings, copied and replaced whole. Field order is the file's order.
struct Settings {
  bool notifications = true;
  bool keepSelection = false;
  bool captureCursor = false;
  std::string folder;
  bool shotEnabled = true;
  std::string shotKey = "Alt+Shift+X";
  bool fullEnabled = true;
  std::string fullKey = "Shift+PrintScreen";
  std::string format = "png";
  uint8_t quality = 90;

  bool operator==(const Settings&) const = default;
};

}  // namespace kelvo
