/*
 * Remembers the shortcut bound to each action and mirrors it into GNOME's settings once written_
 * is true. Until then bind() only stores the shortcut, and write_to_desktop() later writes what
 * has gathered. The public operations take mutex_ before calling the store, which has its own
 * lock.
 */
#include "platform/gnome/gnome_hotkeys.h"

#include "base/translate.h"
#include "platform/desktop_shortcut_text.h"

namespace kelvo {

namespace {

// Index into bound_, which has two places: Shot is 0, the other action 1.
size_t slot(ShortcutAction action) { return action == ShortcutAction::Shot ? 0 : 1; }

constexpr ShortcutAction kActions[] = {ShortcutAction::Shot, ShortcutAction::Full};

}  // namespace

const char* GnomeKeybindingHotkeys::entry_id(ShortcutAction action) {
  return action == ShortcutAction::Shot ? "kelvo-shot" : "kelvo-full";
}

GnomeKeybindingHotkeys::GnomeKeybindingHotkeys(std::string program, std::unique_ptr<GnomeCustomKeybindings> store)
    : program_(std::move(program)), store_(std::move(store)) {
  // Entries left by an earlier session mean the user agreed then.
  written_ = store_->listed(entry_id(ShortcutAction::Shot)) || store_->listed(entry_id(ShortcutAction::Full));
}

// Expects the caller to hold mutex_. A key without an accelerator text fails before the store is
// touched.
Result<void> GnomeKeybindingHotkeys::write_entry(ShortcutAction action, const Shortcut& shortcut) {
  const std::string accelerator = gnome_accelerator(shortcut);
  if (accelerator.empty()) return fail(_("GNOME has no name for this key."));
  const char* name = action == ShortcutAction::Shot ? _("Kelvo: take a screenshot") : _("Kelvo: save the full screen");
  return store_->write(entry_id(action), name, desktop_command(program_, action), accelerator);
}

Result<void> GnomeKeybindingHotkeys::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  // An unset slot never equals a shortcut, so only a key held by the other action is refused;
  // binding an action to its present key again passes.
  for (ShortcutAction other : kActions)
    if (other != action && bound_[slot(other)] == shortcut) return fail(_("The other shortcut has this key."));
  if (written_)
    if (auto ok = write_entry(action, shortcut); !ok) return ok;
  // Stored only after the desktop write succeeded, so a failed bind keeps the earlier shortcut.
  bound_[slot(action)] = shortcut;
  return {};
}

// written_ stays as it was, so a bind() after this writes its entry again without a new
// write_to_desktop().
void GnomeKeybindingHotkeys::unbind_all() {
  std::lock_guard lock(mutex_);
  for (ShortcutAction action : kActions) {
    // Also an entry an earlier session left for a shortcut that is off now.
    if (written_) (void)store_->remove(entry_id(action));
    bound_[slot(action)].reset();
  }
}

DesktopShortcutSetup GnomeKeybindingHotkeys::desktop_setup() {
  std::lock_guard lock(mutex_);
  return {"gnome", written_, {}};
}

Result<void> GnomeKeybindingHotkeys::write_to_desktop() {
  std::lock_guard lock(mutex_);
  for (ShortcutAction action : kActions) {
    if (bound_[slot(action)]) {
      if (auto ok = write_entry(action, *bound_[slot(action)]); !ok) return ok;
    } else if (auto ok = store_->remove(entry_id(action)); !ok) {
      return ok;
    }
  }
  // Set only when both actions went through. An error midway leaves the flag unchanged, though the
  // first entry may already be written.
  written_ = true;
  return {};
}

}  // namespace kelvo
