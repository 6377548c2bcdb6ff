#pragma once
// Global shortcuts on compositors configured by a text file (sway, Hyprland): Kelvo cannot
// bind keys there, so it offers the lines that make the compositor run `kelvo shot` /
// `kelvo full`, for the user to paste into the configuration.
#include <mutex>
#include <utility>
#include <optional>
#include <string>

#include "platform/services.h"

namespace kelvo {

class ConfigLineHotkeys : public HotkeyService {
 public:
  enum class Syntax { Sway, Hyprland };
  // `program`: Kelvo's absolute path, for the commands.
  ConfigLineHotkeys(Syntax syntax, std::string program);

  void set_handler(Handler) override {}
  // Takes any shortcut but one the other action has: the lines are the user's to use.
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  void stop() override {}
  DesktopShortcutSetup desktop_setup() override;

 private:
  Syntax syntax_;
  std::string program_;
  std::mutex mutex_;
  std::optional<Shortcut> shot_, full_;
};

}  // namespace kelvo
