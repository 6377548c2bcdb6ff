#pragma once
// GNOME's custom keyboard shortcuts: the list of entries in
// org.gnome.settings-daemon.plugins.media-keys custom-keybindings, each an object path whose
// relocatable settings hold its name, command and binding. Kelvo adds and removes only its
// own entries; the user's other entries stay as they are.
#include <gio/gio.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "base/result.h"

namespace kelvo {

class GnomeCustomKeybindings {
 public:
  // After a write that took its key from GNOME Shell, the entry's key is written again this long
  // later (see write()).
  static const std::vector<std::chrono::milliseconds> kRegrabDelays;

  // `backend`: nullptr for the desktop's own settings store; tests pass a key-file store and
  // shorter `regrab_delays`.
  explicit GnomeCustomKeybindings(GSettingsBackend* backend = nullptr,
                                  std::vector<std::chrono::milliseconds> regrab_delays = kRegrabDelays);
  ~GnomeCustomKeybindings();
  GnomeCustomKeybindings(const GnomeCustomKeybindings&) = delete;
  GnomeCustomKeybindings& operator=(const GnomeCustomKeybindings&) = delete;

  // Whether GNOME's keybinding schemas are installed here.
  static bool available();

  // Writes the entry `id` ("kelvo-shot") and lists it, once; takes `binding` from GNOME Shell's
  // own keybindings, which would otherwise keep the key; remove() gives it back. A key taken
  // from the Shell is written again after each of the regrab delays, on the default main
  // context, while the entry still has it: the daemon that runs custom keybindings asks the
  // Shell for the key as soon as it sees the entry, and the Shell refuses while it still holds
  // the key itself; the daemon never asks again unless the entry changes.
  Result<void> write(const std::string& id, const std::string& name, const std::string& command,
                     const std::string& binding);
  // Unlists the entry and clears its keys, and gives its key back to the Shell where the Shell
  // has it by default; nothing to do when it is not there.
  Result<void> remove(const std::string& id);
  bool listed(const std::string& id);

  // The object path of entry `id`.
  static std::string entry_path(const std::string& id);

 private:
  struct Shared;
  void regrab_later(const std::string& path, const std::string& binding);

  std::shared_ptr<Shared> shared_;  // also held by the pending regrabs
  std::vector<std::chrono::milliseconds> regrab_delays_;
};

}  // namespace kelvo
