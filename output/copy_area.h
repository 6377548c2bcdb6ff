#pragma once
// "copy_area": a plain part of the shot's own picture (no marks, no card, whole pixels) goes
// to the clipboard cut from the captured picture, so the page does not compose and hand over
// a copy of pixels the program already holds. The bytes are the same either way.
#include <cstdint>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "app/shared.h"
#include "platform/image.h"

namespace kelvo {

// The page's {"shot", "x", "y", "width", "height"}: the shot's id and a rectangle of its
// picture in picture pixels, every field an unsigned integer.
struct PictureArea {
  uint64_t shot = 0;
  uint32_t x = 0, y = 0, width = 0, height = 0;
};
Result<PictureArea> read_picture_area(const nlohmann::json& value);

// The area's RGBA rows from the top; fails when it is empty or reaches past the picture.
Result<std::vector<uint8_t>> cut_area(const ScreenPicture& picture, const PictureArea& area);

// The area of the editor's picture in the current shot → the clipboard; ends the shot as
// "copy_shot" does. "The screenshot is gone." when that shot is no longer the current one.
Result<void> copy_area(App& app, uint64_t editor, const PictureArea& area);

}  // namespace kelvo
