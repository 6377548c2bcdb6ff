#pragma once
// "Copy last area again" and `kelvo last`: the area last copied or saved from the editor,
// cut from a fresh capture of its monitor, straight to the clipboard or the save folder.
#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/result.h"
#include "app/shared.h"

namespace kelvo {

// On its own thread: captures again and copies (or saves) the remembered area, telling the
// user as the editor would. `done` (may be empty) hears the outcome once: "Copied." or the
// saved path, or the reason, "No area to repeat yet." when nothing is remembered; with a
// `done`, the caller tells the user and no notification is shown.
void start_last_area(App& app, bool save, std::function<void(Result<std::string>)> done = {});

struct CutOut {
  std::vector<uint8_t> rgba;
  uint32_t width = 0, height = 0;
};

// The editor's selection record (rect, full, ellipse, free, points) cut from a picture:
// its bounding box, with what lies outside an ellipse or outline made transparent. Fails
// when the record is not a usable selection inside the picture.
Result<CutOut> cut_selection(const ScreenPicture& picture, const nlohmann::json& selection);

}  // namespace kelvo
