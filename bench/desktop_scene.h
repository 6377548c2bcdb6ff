/*
 * Builds the picture in layers in one RGBA buffer, first the wallpaper, then the windows with
 * their text, then the photo panel, so that later layers cover earlier ones; a second function
 * sends such a buffer to the root window of an X server. Only the wallpaper writes alpha, 255 for
 * each pixel, and the later layers change colour alone. Text and grain take their numbers from one
 * random generator in turn, so adding or removing a draw changes what is drawn after it. The
 * painting must be given the same width and height that the buffer was made with.
 */
#pragma once
// A desktop-like picture for benchmarks: a smooth wallpaper, windows with title bars and
// lines of "text", one photo-like panel. Deterministic, so every run encodes the same.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <xcb/xcb.h>

namespace kelvo::bench {

inline std::vector<uint8_t> desktop_scene(uint32_t w, uint32_t h) {
  std::vector<uint8_t> px(std::size_t(w) * h * 4);
  auto at = [&](uint32_t x, uint32_t y) { return &px[(std::size_t(y) * w + x) * 4]; };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = at(x, y);
      p[0] = uint8_t(30 + 60 * x / w);
      p[1] = uint8_t(40 + 90 * y / h);
      p[2] = uint8_t(90 + 100 * (x + y) / (w + h));
      p[3] = 255;
    }
  // The C++ standard fixes this generator's output for a given seed but not that of its
  // distributions, hence the plain remainders below.
  std::mt19937 rng(7);
  auto fill = [&](uint32_t x0, uint32_t y0, uint32_t ww, uint32_t hh, uint8_t r, uint8_t g, uint8_t b) {
    for (uint32_t y = y0; y < std::min(h, y0 + hh); ++y)
      for (uint32_t x = x0; x < std::min(w, x0 + ww); ++x) {
        uint8_t* p = at(x, y);
        p[0] = r, p[1] = g, p[2] = b;
      }
  };
  struct Win {
    uint32_t x, y, w, h;
  };
  const Win windows[] = {{w / 20, h / 15, w / 2, h / 2},        {w / 3, h / 4, w / 2, h / 2},
                         {w / 10, h / 2, w / 3, h / 3},         {w * 3 / 5, h / 10, w / 3, h / 2},
                         {w / 2, h * 3 / 5, w * 2 / 5, h / 3}};
  for (const Win& win : windows) {
    fill(win.x, win.y, win.w, win.h, 250, 250, 248);
    fill(win.x, win.y, win.w, 36, 222, 222, 226);
    // Lines of text: short dark runs of glyph-like blobs in 18-pixel rows.
    for (uint32_t line = win.y + 60; line + 14 < win.y + win.h; line += 22) {
      uint32_t x = win.x + 24;
      // Lines end at 60 to 94 percent of the window's width: a window 1920 wide at x 192 gets ends
      // from 1344 to 1996.
      const uint32_t end = win.x + win.w * (60 + rng() % 35) / 100;
      while (x + 10 < end) {
        // A word has 3 to 11 glyphs, each 7 pixels wide in a 9-pixel step.
        const uint32_t word = 3 + rng() % 9;
        for (uint32_t c = 0; c < word && x + 8 < end; ++c, x += 9)
          for (uint32_t gy = 0; gy < 12; ++gy)
            for (uint32_t gx = 0; gx < 7; ++gx)
              if (rng() % 3 == 0 && x + gx < w && line + gy < h) {
                uint8_t* p = at(x + gx, line + gy);
                const uint8_t v = uint8_t(40 + rng() % 80);
                p[0] = p[1] = p[2] = v;
              }
        x += 9;
      }
    }
  }
  // A photo-like panel: smooth shapes plus fine grain.
  const uint32_t px0 = w * 3 / 5 + 40, py0 = h / 10 + 80, pw = w / 3 - 80, ph = h / 3;
  // At 3840×2160 the panel covers x 2344 to 3543 and y 296 to 1015, inside the fourth window.
  for (uint32_t y = py0; y < std::min(h, py0 + ph); ++y)
    for (uint32_t x = px0; x < std::min(w, px0 + pw); ++x) {
      const double fx = double(x - px0) / pw, fy = double(y - py0) / ph;
      uint8_t* p = at(x, y);
      const int grain = int(rng() % 9) - 4;
      p[0] = uint8_t(std::clamp(120 + 100 * std::sin(fx * 6 + fy * 2) + grain, 0.0, 255.0));
      p[1] = uint8_t(std::clamp(110 + 80 * std::cos(fy * 5 - fx) + grain, 0.0, 255.0));
      p[2] = uint8_t(std::clamp(90 + 60 * std::sin((fx + fy) * 9) + grain, 0.0, 255.0));
    }
  return px;
}

// Puts straight RGBA on the root window of `display` (24-bit BGRX visual), in bands.
inline bool paint_root(const char* display, const std::vector<uint8_t>& rgba, uint32_t w, uint32_t h) {
  xcb_connection_t* c = xcb_connect(display, nullptr);
  if (xcb_connection_has_error(c)) return false;
  xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
  xcb_gcontext_t gc = xcb_generate_id(c);
  xcb_create_gc(c, gc, screen->root, 0, nullptr);
  const uint32_t band = 64;
  // One band is reused for each request, as X limits the length of a request. At 2160 rows, 33
  // full bands are followed by one of 48 rows.
  std::vector<uint8_t> bgrx(std::size_t(w) * band * 4);
  for (uint32_t top = 0; top < h; top += band) {
    const uint32_t rows = std::min(band, h - top);
    const uint8_t* src = &rgba[std::size_t(top) * w * 4];
    for (std::size_t i = 0; i < std::size_t(w) * rows * 4; i += 4) {
      bgrx[i] = src[i + 2];
      bgrx[i + 1] = src[i + 1];
      bgrx[i + 2] = src[i];
      bgrx[i + 3] = 0;
    }
    xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, gc, uint16_t(w), uint16_t(rows), 0, int16_t(top), 0, 24,
                  uint32_t(std::size_t(w) * rows * 4), bgrx.data());
  }
  // Waiting for a reply makes sure the server has handled the image requests queued before it, so
  // the picture is in place when the function returns.
  free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
  xcb_disconnect(c);
  return true;
}

}  // namespace kelvo::bench
