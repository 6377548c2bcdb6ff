#pragma once
// GNOME's custom keyboard shortcuts: the list of entries in
// org.gnome.settings-daemon.plugins.media-keys custom-keybindings, each an object path whose
// relocatable settings hold its name, command and binding. Kelvo adds and removes only its
// own entries; the user's other entries stay as they are.
#include <gio/gio.h>

#include <mutex>
#include <string>

#include "base/result.h"

namespace kelvo {

class GnomeCustomKeybindings {
 public:
  // `backend`: nullptr for the desktop's own settings store; tests pass a key-file store.
  explicit GnomeCustomKeybindings(GSettingsBackend* backend = nullptr);
  ~GnomeCustomKeybindings();
  GnomeCustomKeybindings(const GnomeCustomKeybindings&) = delete;
  GnomeCustomKeybindings& operator=(const GnomeCustomKeybindings&) = delete;

  // Whether GNOME's keybinding schemas are installed here.
  static bool available();

  // Writes the entry `id` ("kelvo-shot") and lists it, once; takes `binding` from GNOME Shell's
  // own keybindings, which would otherwise keep the key; remove() gives it back.
  Result<void> write(const std::string& id, const std::string& name, const std::string& command,
                     const std::string& binding);
  // Unlists the entry and clears its keys, and gives its key back to the Shell where the Shell
  // has it by default; nothing to do when it is not there.
  Result<void> remove(const std::string& id);
  bool listed(const std::string& id);

  // The object path of entry `id`.
  static std::string entry_path(const std::string& id);

 private:
  std::mutex mutex_;
  GSettingsBackend* backend_;
};

}  // namespace kelvo
