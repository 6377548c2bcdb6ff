/*
 * Remembers one shortcut per action and turns them into configuration lines on request. bind and
 * unbind_all change shot_ and full_, desktop_setup reads them, all under mutex_. Nothing is sent
 * to the compositor from here.
 */
#include "platform/config_line_hotkeys.h"

#include "base/translate.h"
#include "platform/desktop_shortcut_text.h"

namespace kelvo {

ConfigLineHotkeys::ConfigLineHotkeys(Syntax syntax, std::string program)
    : syntax_(syntax), program_(std::move(program)) {}

Result<void> ConfigLineHotkeys::bind(ShortcutAction action, const Shortcut& shortcut) {
  std::lock_guard lock(mutex_);
  std::optional<Shortcut>& mine = action == ShortcutAction::Shot ? shot_ : full_;
  const std::optional<Shortcut>& other = action == ShortcutAction::Shot ? full_ : shot_;
  // An empty optional equals no shortcut, so this passes while the other action is unbound;
  // binding the same action again replaces its key.
  if (other == shortcut) return fail(_("The other shortcut has this key."));
  mine = shortcut;
  return {};
}

void ConfigLineHotkeys::unbind_all() {
  std::lock_guard lock(mutex_);
  shot_.reset();
  full_.reset();
}

DesktopShortcutSetup ConfigLineHotkeys::desktop_setup() {
  std::lock_guard lock(mutex_);
  DesktopShortcutSetup setup{syntax_ == Syntax::Sway ? "sway" : "hyprland", false, {}};
  // The list holds copies, with shot's line before full's whatever the order of binding.
  for (auto [action, shortcut] : {std::pair{ShortcutAction::Shot, shot_}, std::pair{ShortcutAction::Full, full_}}) {
    if (!shortcut) continue;
    const std::string command = desktop_command(program_, action);
    setup.lines.push_back(syntax_ == Syntax::Sway ? sway_binding_line(*shortcut, command)
                                                  : hyprland_binding_line(*shortcut, command));
  }
  return setup;
}

}  // namespace kelvo
