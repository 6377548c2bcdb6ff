#pragma once
// Start with the session: an XDG autostart entry, $XDG_CONFIG_HOME/autostart/com.maelwick.kelvo.desktop,
// that runs the program by its absolute path with "--hidden".
#include <optional>
#include <string>

#include "platform/services.h"

namespace kelvo {

class XdgAutostart : public Autostart {
 public:
  // config_dir: $XDG_CONFIG_HOME or ~/.config, nothing when unknown; program: an absolute path.
  XdgAutostart(std::optional<std::string> config_dir, std::string program);

  Result<void> enable() override;
  Result<void> disable() override;
  // On when the entry exists and neither hides it (Hidden=true) nor switches it off
  // (X-GNOME-Autostart-enabled=false); a missing entry is off, not an error.
  Result<bool> is_enabled() override;

  std::optional<std::string> entry_path() const;

 private:
  std::optional<std::string> config_dir_;
  std::string program_;
};

// The Exec line's value that runs `program` with `args`, quoted as the desktop entry format wants.
std::string desktop_exec(const std::string& program, const std::string& args);

}  // namespace kelvo
