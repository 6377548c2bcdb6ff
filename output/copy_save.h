#pragma once
// The editor's finished picture leaves the program here: raw RGBA to the clipboard, or the
// page's encoded file to where the user saves it.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/command.h"
#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// "x-width", "x-height" and width × height × 4 RGBA bytes → the clipboard; ends the shot.
Result<void> copy_shot(App& app, CommandCall& call);

// The picture → the clipboard; then the shot ends and the user is told. A refused clipboard
// leaves the editor open.
Result<void> copy_to_clipboard(App& app, std::vector<uint8_t> rgba, uint32_t width, uint32_t height);
// The same with the picture already encoded as a PNG file.
Result<void> copy_png_to_clipboard(App& app, std::shared_ptr<const std::vector<uint8_t>> png);

// "x-ext", "x-name" and a PNG or JPEG file → the Save dialog, then the file. True when
// written, false when the user cancelled (the editors then come back as they were).
Result<bool> save_shot(App& app, CommandCall& call);

// The Save dialog in `folder` suggesting `suggested`, then the file written there: `bytes` are
// encoded as `ext` already, so a name typed without an extension, or with the other picture
// format's, ends in `ext` (a file the dialog did not ask to replace stays, and the picture
// takes the next free name). The path written, nothing when cancelled, or the error text.
Result<std::optional<std::string>> save_through_dialog(App& app, const std::string& folder, const std::string& suggested,
                                                       const std::string& ext, const std::vector<uint8_t>& bytes);

// The editor's name with everything but ASCII letters, digits, space, "-" and "_" dropped.
std::string clean_file_name(const std::string& name);

}  // namespace kelvo
