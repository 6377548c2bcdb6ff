#pragma once
// Decodes an encoded file with gdk-pixbuf's loaders (libpng, libjpeg), a decoder independent
// of ours, into straight RGBA rows so tests can compare pixels.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include <gdk-pixbuf/gdk-pixbuf.h>

namespace kelvo::testing_support {

struct Decoded {
  uint32_t width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint8_t> rgba;
};

inline std::optional<Decoded> decode_picture(std::span<const uint8_t> file) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
  bool ok = gdk_pixbuf_loader_write(loader, file.data(), file.size(), nullptr);
  ok = gdk_pixbuf_loader_close(loader, nullptr) && ok;
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  std::optional<Decoded> out;
  if (pixbuf && gdk_pixbuf_get_bits_per_sample(pixbuf) == 8) {
    Decoded d;
    d.width = gdk_pixbuf_get_width(pixbuf);
    d.height = gdk_pixbuf_get_height(pixbuf);
    d.has_alpha = gdk_pixbuf_get_has_alpha(pixbuf);
    const int channels = gdk_pixbuf_get_n_channels(pixbuf);
    const int stride = gdk_pixbuf_get_rowstride(pixbuf);
    const guint8* px = gdk_pixbuf_read_pixels(pixbuf);
    d.rgba.reserve(std::size_t(d.width) * d.height * 4);
    for (uint32_t y = 0; y < d.height; ++y)
      for (uint32_t x = 0; x < d.width; ++x) {
        const guint8* p = px + std::size_t(y) * stride + std::size_t(x) * channels;
        d.rgba.insert(d.rgba.end(), {p[0], p[1], p[2], channels == 4 ? p[3] : uint8_t(255)});
      }
    out = std::move(d);
  }
  g_object_unref(loader);
  return out;
}

// The first entry of the first quantisation table (DQT) of a JPEG file: 16 at quality 50 with
// the standard tables, smaller above, larger below. Nothing when the file has no DQT.
inline std::optional<int> jpeg_first_quantizer(std::span<const uint8_t> file) {
  for (std::size_t i = 2; i + 5 < file.size();) {
    if (file[i] != 0xFF) return std::nullopt;
    const uint8_t marker = file[i + 1];
    const std::size_t length = (std::size_t(file[i + 2]) << 8) | file[i + 3];
    if (marker == 0xDB) {
      const bool wide = (file[i + 4] >> 4) != 0;
      return wide ? (file[i + 5] << 8 | file[i + 6]) : file[i + 5];
    }
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace kelvo::testing_support
