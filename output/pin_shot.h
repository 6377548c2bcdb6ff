#pragma once
// Pinning the editor's finished picture on top of the desktop, and what a pin's menu does with
// its picture afterwards.
#include <cstdint>
#include <vector>

#include "base/command.h"
#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// "x-width", "x-height", "x-left", "x-top" and width × height × 4 RGBA bytes from the editor of
// monitor `editor` → a pin whose top-left sits at (x-left, x-top) of that monitor's picture;
// ends the shot as a copy does.
Result<void> pin_shot(App& app, CommandCall& call, uint64_t editor);

// Gives the pin board its menu's actions; each runs as background work and tells the user how
// it went. Nothing without a pin board.
void connect_pin_actions(App& app);

// A pin's "Copy": the picture to the clipboard.
Result<void> copy_pinned(App& app, std::vector<uint8_t> rgba, uint32_t width, uint32_t height);

// A pin's "Save…": encoded in the format of the settings, then through the Save dialog in the
// save folder, as the editor saves. The path written, or nothing when the user cancelled.
Result<std::optional<std::string>> save_pinned(App& app, const std::vector<uint8_t>& rgba, uint32_t width,
                                               uint32_t height);

}  // namespace kelvo
