/*
 * Refuses every bind with a message naming the two commands the user can bind instead.
 */
#include "platform/desktop_shortcuts.h"

#include "base/translate.h"

namespace kelvo {

Result<void> DesktopShortcuts::bind(ShortcutAction, const Shortcut&) {
  return fail(_("This desktop keeps shortcuts to itself: bind a key to \"kelvo shot\" or \"kelvo full\" in its own "
                "settings."));
}

}  // namespace kelvo
