#pragma once
// Shortcuts on a desktop that keeps global keys to itself (Wayland without a shortcut
// service): nothing is bound here; the user binds keys to `kelvo shot` and `kelvo full` in the
// desktop's own settings, and every bind says so.
#include "platform/services.h"

namespace kelvo {

class DesktopShortcuts : public HotkeyService {
 public:
  void set_handler(Handler) override {}
  Result<void> bind(ShortcutAction action, const Shortcut& shortcut) override;
  void unbind_all() override {}
  void stop() override {}
};

}  // namespace kelvo
