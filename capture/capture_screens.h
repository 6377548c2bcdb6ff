#pragma once
// Freezing the desktop: one picture per monitor, in the capture facility's order, with an
// arrow cursor painted at the pointer when the user asks for it.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/result.h"
#include "app/shared.h"
#include "platform/image.h"
#include "platform/services.h"

namespace kelvo {

// Captures every monitor (straight RGBA, alpha 255, physical pixels). Blocks; call it on a
// capture thread, never on the main thread, which answers the pointer request.
Result<std::vector<ScreenPicture>> capture_screens(App& app);

// The same, where the capture lends each monitor's pixels in memory of its own
// (ScreenCapture::capture_in_place): `first_look` sees each finished picture there, by index,
// before it is copied into the picture returned, so an editor can show it without waiting for
// that copy's fresh memory (slow to touch after an idle spell). Elsewhere as capture_screens.
// `first_look` runs while the capture holds its memory (and its lock): it must not capture.
using FirstLook = std::function<void(std::size_t index, const PictureView& picture)>;
Result<std::vector<ScreenPicture>> capture_screens(App& app, const FirstLook& first_look);

// The monitor the user is on, captured alone where the desktop does that by itself (as
// capture_screens finishes each picture); nothing where it does not. Blocks like capture_screens.
Result<std::optional<ScreenPicture>> capture_current_screen(App& app);

// Each monitor (or only the one at `only`) captured into memory the capture keeps
// (ScreenCapture::capture_in_place), finished there as capture_screens finishes each picture,
// and lent to `use`; false where the capture keeps no such memory or no monitor has that area.
// Blocks like capture_screens.
Result<bool> capture_screens_in_place(App& app, const std::optional<Rect>& only, std::size_t room,
                                      const std::function<void(ScreenCapture::Lent&)>& use);

// Paints the arrow cursor into an RGBA buffer of width×height pixels with its tip at pixel
// (cx, cy), scaled by `scale` (never below 1). Nothing outside the picture or buffer is touched.
void draw_cursor(std::span<uint8_t> pixels, uint32_t width, uint32_t height, int64_t cx, int64_t cy, double scale);

// Rounds toward zero into the int64 range; NaN gives 0.
int64_t saturating_i64(double value);

}  // namespace kelvo
