#pragma once
// The user's folders by the XDG rules, read from the environment at each call.
#include "platform/services.h"

namespace kelvo::gtk {

class XdgKnownFolders : public KnownFolders {
 public:
  std::optional<std::string> config_dir() override;
  std::optional<std::string> pictures_dir() override;
  std::optional<std::string> temp_dir() override;
};

class SystemClock : public Clock {
 public:
  std::chrono::system_clock::time_point now() override;
  std::string format_local(std::chrono::system_clock::time_point t, const std::string& pattern) override;
};

}  // namespace kelvo::gtk
