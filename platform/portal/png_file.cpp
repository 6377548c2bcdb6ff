/*
 * Takes over a screenshot file: its bytes go into memory, the file is removed, and libpng decodes
 * the copy to RGBA.
 */
#include "platform/portal/png_file.h"

#include <png.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "base/translate.h"

namespace kelvo {

Result<RgbaImage> take_png_file(const std::string& path) {
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  const bool deleted = std::remove(path.c_str()) == 0;
  // A file that gave no bytes but could be removed goes on to the decoder, which rejects it.
  if (bytes.empty() && !deleted) return fail(_("The desktop's screenshot file could not be read."));

  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
    return fail(_("The desktop's screenshot file is not a PNG picture."));
  // Must be set before PNG_IMAGE_SIZE, which works out the buffer size from the format.
  image.format = PNG_FORMAT_RGBA;
  RgbaImage out;
  out.width = image.width;
  out.height = image.height;
  out.pixels.resize(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, out.pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return fail(_("The desktop's screenshot file is not a PNG picture."));
  }
  return out;
}

}  // namespace kelvo
