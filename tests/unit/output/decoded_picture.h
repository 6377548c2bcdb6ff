#pragma once
// Decodes an encoded file with libpng or libjpeg-turbo's decoder, independent of our encoders,
// into straight RGBA rows so tests can compare pixels.
#include <png.h>
#include <turbojpeg.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kelvo::testing_support {

struct Decoded {
  uint32_t width = 0, height = 0;
  bool has_alpha = false;
  std::vector<uint8_t> rgba;
};

inline std::optional<Decoded> decode_png(std::span<const uint8_t> file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return std::nullopt;
  Decoded d;
  d.width = image.width;
  d.height = image.height;
  d.has_alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  image.format = PNG_FORMAT_RGBA;
  d.rgba.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, d.rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return d;
}

inline std::optional<Decoded> decode_jpeg(std::span<const uint8_t> file) {
  tjhandle handle = tjInitDecompress();
  if (!handle) return std::nullopt;
  int width = 0, height = 0, subsampling = 0, colorspace = 0;
  std::optional<Decoded> out;
  if (tjDecompressHeader3(handle, file.data(), file.size(), &width, &height, &subsampling, &colorspace) == 0) {
    Decoded d;
    d.width = uint32_t(width);
    d.height = uint32_t(height);
    d.rgba.resize(std::size_t(width) * height * 4);
    if (tjDecompress2(handle, file.data(), file.size(), d.rgba.data(), width, 0, height, TJPF_RGBA, 0) == 0)
      out = std::move(d);
  }
  tjDestroy(handle);
  return out;
}

inline std::optional<Decoded> decode_picture(std::span<const uint8_t> file) {
  if (file.size() >= 2 && file[0] == 0xFF && file[1] == 0xD8) return decode_jpeg(file);
  return decode_png(file);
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
