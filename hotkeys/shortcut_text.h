#pragma once
// Shortcut texts such as "Alt+Shift+X": "+"-separated modifier words and one key name,
// compared without regard to letter case. The parsed value (platform/services.h) keeps a
// modifier set and the key's canonical name, so differently spelled texts compare equal.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/services.h"

namespace kelvo {

// True when some part (split at "+", trimmed, lower-cased) is one of the words that make a
// shortcut safe to take over system-wide: ctrl, control, alt, super, win or printscreen.
bool shortcut_usable(std::string_view text);

// The shortcut value of a text, or nothing when the text is not a shortcut.
std::optional<Shortcut> parse_shortcut(std::string_view text);

// The canonical key names the parser knows, in a stable order ("A".."Z", "0".."9", "F1".."F24", ...).
const std::vector<std::string>& shortcut_key_names();

}  // namespace kelvo
