#include "capture/capture_screens.h"

#include <bit>
#include <cstring>
#include <optional>

#include "base/translate.h"
#include "platform/huge_pages.h"
#include "platform/window_shell.h"
#include "settings/current_settings.h"

namespace kelvo {
namespace {

// Facilities may hand over undefined or zero alpha (X servers do); pictures are always opaque.
// One sweep, four pixels at a time: OR-ing 0xff into the fourth byte of each (little-endian).
void make_opaque(std::span<uint8_t> pixels) {
  static_assert(std::endian::native == std::endian::little);
  using V = uint32_t __attribute__((vector_size(16)));
  uint8_t* p = pixels.data();
  const std::size_t n = pixels.size() / 4 * 4;
  std::size_t i = 0;
  for (; i + sizeof(V) <= n; i += sizeof(V)) {
    V v;
    std::memcpy(&v, p + i, sizeof v);
    v |= 0xff000000u;
    std::memcpy(p + i, &v, sizeof v);
  }
  for (; i < n; i += 4) p[i + 3] = 255;
}

bool contains(const ScreenPicture& pic, const PointerPosition& p) {
  return p.x >= pic.x && p.y >= pic.y && p.x < double(pic.x) + pic.width && p.y < double(pic.y) + pic.height;
}

// The pointer where it is to be painted: asked for only then; an unknown pointer just means no cursor.
std::optional<PointerPosition> pointer_to_paint(App& app) {
  if (!current_settings(app.shared).captureCursor || !app.services.display) return std::nullopt;
  if (auto p = app.services.display->pointer()) return *p;
  return std::nullopt;
}

// A monitor's pixels at `place` made opaque, with the cursor painted in when the pointer is over them.
void finish(std::span<uint8_t> pixels, const ScreenPicture& place, float scale,
            const std::optional<PointerPosition>& pointer) {
  make_opaque(pixels);
  if (pointer && contains(place, *pointer)) {
    draw_cursor(pixels, place.width, place.height, saturating_i64(pointer->x - place.x),
                saturating_i64(pointer->y - place.y), scale);
  }
}

ScreenPicture finished(MonitorPicture& monitor, const std::optional<PointerPosition>& pointer) {
  ScreenPicture picture = std::move(monitor.picture);
  finish(picture.pixels, picture, monitor.scale, pointer);
  return picture;
}

}  // namespace

Result<std::vector<ScreenPicture>> capture_screens(App& app) {
  const std::optional<PointerPosition> pointer = pointer_to_paint(app);
  auto captured = app.services.screens->capture_all();
  if (!captured) return fail(captured.error());

  std::vector<ScreenPicture> pictures;
  pictures.reserve(captured->size());
  for (MonitorPicture& monitor : *captured) pictures.push_back(finished(monitor, pointer));
  if (pictures.empty()) return fail(_("No monitor found."));
  return pictures;
}

Result<bool> capture_screens_in_place(App& app, const std::optional<Rect>& only, std::size_t room,
                                      const std::function<void(ScreenCapture::Lent&)>& use) {
  if (!app.services.screens->can_capture_in_place()) return false;
  const std::optional<PointerPosition> pointer = pointer_to_paint(app);
  return app.services.screens->capture_in_place(only, room, [&](ScreenCapture::Lent& lent) {
    const ScreenPicture place{.x = lent.x, .y = lent.y, .width = lent.width, .height = lent.height};
    finish(lent.bytes.first(std::size_t(lent.width) * lent.height * 4), place, lent.scale, pointer);
    use(lent);
  });
}

Result<std::vector<ScreenPicture>> capture_screens(App& app, const FirstLook& first_look) {
  std::vector<ScreenPicture> pictures;
  auto lent = capture_screens_in_place(app, std::nullopt, 0, [&](ScreenCapture::Lent& l) {
    const std::size_t bytes = std::size_t(l.width) * l.height * 4;
    if (first_look) first_look(pictures.size(), PictureView{l.bytes.data(), l.x, l.y, l.width, l.height});
    ScreenPicture picture{.x = l.x, .y = l.y, .width = l.width, .height = l.height};
    // One byte a row to spare, as the capture leaves it: a save encodes it as PNG in place.
    picture.pixels.reserve(bytes + l.height);
    advise_huge_pages(picture.pixels.data(), bytes);
    picture.pixels.assign(l.bytes.begin(), l.bytes.begin() + std::ptrdiff_t(bytes));
    pictures.push_back(std::move(picture));
  });
  if (!lent) return fail(lent.error());
  if (!*lent) return capture_screens(app);
  return pictures;
}

Result<std::optional<ScreenPicture>> capture_current_screen(App& app) {
  const std::optional<PointerPosition> pointer = pointer_to_paint(app);
  auto captured = app.services.screens->capture_current();
  if (!captured) return fail(captured.error());
  if (!*captured) return std::optional<ScreenPicture>();
  return std::optional<ScreenPicture>(finished(**captured, pointer));
}

}  // namespace kelvo
