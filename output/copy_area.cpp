/*
 * Checks the page's area record, cuts pixels out of a captured picture and sends an area's PNG to
 * the clipboard. copy_area prefers the PNG prepared for the same area and otherwise encodes one
 * from the current shot; both ways go through encode_area, which uses cut_area unless the area
 * spans the full width. read_picture_area checks only shape and number range, so whether the area
 * fits is decided at the encode.
 */
#include "output/copy_area.h"

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "base/json_shape.h"
#include "base/step_timing.h"
#include "base/translate.h"
#include "output/copy_ahead.h"
#include "output/copy_save.h"

namespace kelvo {
namespace {

Result<uint64_t> whole_number(const nlohmann::json& value, const char* key, uint64_t most) {
  auto it = value.find(key);
  if (it == value.end()) return fail(std::string("missing `") + key + "`");
  // The sign is tested before the value is read as unsigned, where -1 would become a huge number.
  // A fraction such as 2.5 is refused.
  bool whole = it->is_number_unsigned() || (it->is_number_integer() && it->get<int64_t>() >= 0);
  if (!whole || it->get<uint64_t>() > most)
    return fail(std::string("`") + key + "`: " + wrong_shape("a whole number of pixels", *it));
  return it->get<uint64_t>();
}

}  // namespace

Result<PictureArea> read_picture_area(const nlohmann::json& value) {
  if (!value.is_object()) return fail(wrong_shape("an area", value));
  PictureArea area;
  auto shot = whole_number(value, "shot", std::numeric_limits<uint64_t>::max());
  if (!shot) return fail(shot.error());
  area.shot = *shot;
  // This limit keeps the cast to 32 bits below lossless: 4294967295 passes, 4294967296 is an
  // error.
  constexpr uint64_t kSide = std::numeric_limits<uint32_t>::max();
  for (auto [key, field] : {std::pair{"x", &area.x}, {"y", &area.y}, {"width", &area.width}, {"height", &area.height}}) {
    auto n = whole_number(value, key, kSide);
    if (!n) return fail(n.error());
    *field = uint32_t(*n);
  }
  return area;
}

Result<std::vector<uint8_t>> cut_area(const ScreenPicture& picture, const PictureArea& area) {
  const uint64_t right = uint64_t(area.x) + area.width, bottom = uint64_t(area.y) + area.height;
  if (area.width == 0 || area.height == 0 || right > picture.width || bottom > picture.height ||
      picture.pixels.size() < std::size_t(picture.width) * picture.height * 4)
    return fail(_("The picture is incomplete."));
  const std::size_t row = std::size_t(area.width) * 4, stride = std::size_t(picture.width) * 4;
  std::vector<uint8_t> out(row * area.height);
  // In a picture 100 wide, x 10 and y 2 start at byte 2 * 400 + 40 = 840.
  const uint8_t* from = picture.pixels.data() + std::size_t(area.y) * stride + std::size_t(area.x) * 4;
  // Equal lengths mean full width, and the bounds check then leaves only x 0, so the rows lie
  // together and one copy does.
  if (row == stride) {
    std::memcpy(out.data(), from, out.size());
    return out;
  }
  for (uint32_t y = 0; y < area.height; ++y) std::memcpy(out.data() + y * row, from + y * stride, row);
  return out;
}

Result<void> copy_area(App& app, uint64_t editor, const PictureArea& area) {
  // The PNG encoded ahead for this very area, else one made here the same way.
  auto png = [&]() -> Result<std::shared_ptr<const PngBytes>> {
    if (auto prepared = prepared_for(app, editor, area)) {
      step_timing("copy: taking the prepared png");
      return prepared->get();
    }
    // Only the shared pointer is taken under the lock; it keeps the pixels alive while they are
    // encoded, even if the shot ends.
    auto pictures = app.shared.current_shot.with_locked([&](CurrentShot& shot) {
      return shot.id == area.shot ? shot.pictures : nullptr;
    });
    if (!pictures) return fail(pictures.error());
    if (!*pictures || editor >= (*pictures)->size()) return fail(_("The screenshot is gone."));
    step_timing("copy: encoding");
    auto made = encode_area((**pictures)[editor], area);
    if (!made) return fail(made.error());
    return std::make_shared<const PngBytes>(std::move(*made));
  }();
  if (!png) return fail(png.error());
  step_timing("copy: encoded");
  return copy_png_to_clipboard(app, std::move(*png));
}

}  // namespace kelvo
