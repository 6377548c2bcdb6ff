#include "platform/wayland/shm_pixels.h"
#include "base/translate.h"

#include <cstdio>

namespace kelvo {
namespace {

// Where, in the frame, the picture's pixel (x, y) comes from. `width` and `height` are the
// picture's (so swapped from the frame's for quarter turns).
struct Point {
  int64_t x, y;
};

Point frame_point(int32_t transform, int64_t x, int64_t y, int64_t width, int64_t height) {
  // A flipped transform flips first and then turns; undoing it reads the flipped column.
  if (transform >= 4) x = width - 1 - x;
  switch (transform & 3) {
    case 1: return {y, width - 1 - x};  // the frame is the picture turned a quarter to the left
    case 2: return {width - 1 - x, height - 1 - y};
    case 3: return {height - 1 - y, x};
    default: return {x, y};
  }
}

// wl_shm formats are little-endian words: xRGB is stored B, G, R, x and xBGR R, G, B, x.
template <bool RedFirst>
void copy_pixels(const uint8_t* src, int64_t column_step, int64_t row_step, int64_t width, int64_t height,
                 uint8_t* out) {
  constexpr int r = RedFirst ? 0 : 2, b = RedFirst ? 2 : 0;
  for (int64_t y = 0; y < height; ++y, src += row_step) {
    const uint8_t* s = src;
    if (column_step == 4) {
      // The common case, a plain row: kept free of the step so the compiler can vectorise it.
      for (int64_t x = 0; x < width; ++x, s += 4, out += 4) {
        out[0] = s[r];
        out[1] = s[1];
        out[2] = s[b];
        out[3] = 255;
      }
    } else {
      for (int64_t x = 0; x < width; ++x, s += column_step, out += 4) {
        out[0] = s[r];
        out[1] = s[1];
        out[2] = s[b];
        out[3] = 255;
      }
    }
  }
}

}  // namespace

bool shm_format_readable(uint32_t format) {
  switch (ShmFormat(format)) {
    case ShmFormat::argb8888:
    case ShmFormat::xrgb8888:
    case ShmFormat::abgr8888:
    case ShmFormat::xbgr8888: return true;
  }
  return false;
}

Result<ScreenPicture> shm_frame_to_rgba(const ShmFrame& frame, int32_t transform) {
  if (!shm_format_readable(frame.format)) {
    char text[120];
    std::snprintf(text, sizeof text, "0x%08x", frame.format);
    return fail(fill(_("The screen copy came in pixel format {format}, which Kelvo cannot read."), {{"format", text}}));
  }
  if (transform < 0 || transform > 7) return fail(fill(_("The output reports an unknown transform {transform}."), {{"transform", std::to_string(transform)}}));
  if (frame.width == 0 || frame.height == 0 || uint64_t(frame.stride) < uint64_t(frame.width) * 4 || !frame.data)
    return fail(_("The compositor described an empty or malformed screen copy."));

  const bool quarter_turn = transform & 1;
  ScreenPicture picture;
  picture.width = quarter_turn ? frame.height : frame.width;
  picture.height = quarter_turn ? frame.width : frame.height;
  picture.pixels.resize(std::size_t(picture.width) * picture.height * 4);

  // The map from picture to frame is affine, so a byte offset that starts at the source of
  // pixel (0, 0) and steps by fixed amounts per column and per row walks the whole frame.
  const int64_t w = picture.width, h = picture.height;
  auto offset = [&](int64_t x, int64_t y) {
    const Point p = frame_point(transform, x, y, w, h);
    const int64_t row = frame.y_invert ? int64_t(frame.height) - 1 - p.y : p.y;
    return row * int64_t(frame.stride) + p.x * 4;
  };
  const int64_t origin = offset(0, 0);
  const int64_t column_step = w > 1 ? offset(1, 0) - origin : 4;
  const int64_t row_step = h > 1 ? offset(0, 1) - origin : 0;

  const bool red_first = frame.format == uint32_t(ShmFormat::abgr8888) || frame.format == uint32_t(ShmFormat::xbgr8888);
  (red_first ? copy_pixels<true> : copy_pixels<false>)(frame.data + origin, column_step, row_step, w, h,
                                                        picture.pixels.data());
  return picture;
}

}  // namespace kelvo
