#pragma once
// Global shortcuts on GNOME without a shortcut portal: GNOME runs `kelvo shot` / `kelvo full`
// on keys kept in its own keyboard settings (custom keybindings), which hand the request to
// the running Kelvo. Kelvo writes its two entries there only once the user has asked for it
// (Options, "Set up in GNOME"), or when they are there already from an earlier session; from
// then on every change of a shortcut rewrites them, and a switched-off shortcut's entry goes.
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/gnome/gnome_custom_keybindings.h"
#include "platform/services.h"

namespace kelvo {

class GnomeKeybindingHotkeys : public HotkeyService {
 public:
  // `program`: Kelvo's absolute path, for the commands. `store`: GNOME's settings (tests pass
  // one over a key-file store).
  GnomeKeybindingHotkeys(std::string program, std::unique_ptr<GnomeCustomKeybindings> store);

  // Presses never come this way: GNOME starts the command line, which reaches the running Kelvo.
  void set_handler(Handler) override {}
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override;
  void stop() override {}
  DesktopShortcutSetup desktop_setup() override;
  Result<void> write_to_desktop() override;

  // The entries' ids in GNOME's list.
  static const char* entry_id(ShortcutAction action);

 private:
  Result<void> write_entry(ShortcutAction action, const Shortcut& shortcut);

  std::string program_;
  std::unique_ptr<GnomeCustomKeybindings> store_;
  std::mutex mutex_;
  bool written_ = false;
  std::optional<Shortcut> bound_[2];
};

}  // namespace kelvo
