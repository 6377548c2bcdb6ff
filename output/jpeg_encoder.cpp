#include "output/jpeg_encoder.h"

#include <algorithm>
#include <string>

#include <turbojpeg.h>

#include "base/translate.h"
#include "output/jpeg_bands.h"
#include "output/spare_cores.h"

namespace kelvo {

constexpr uint32_t kBandsFrom = 256;

int jpeg_quality(int setting) { return std::clamp(setting, 1, 100); }

Result<std::vector<uint8_t>> encode_jpeg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height, int quality) {
  if (width == 0 || height == 0) return fail(_("The picture is empty."));
  // TurboJPEG takes sizes and the pitch as int, and JPEG itself stops at 65535 pixels a side.
  if (width > 65535 || height > 65535) return fail(_("The picture is too large for JPEG."));
  if (rgba.size() < std::size_t(width) * height * 4) return fail(_("The picture is incomplete."));

  // Large pictures are encoded in two bands on two cores where cores are to spare; small ones
  // are not worth a thread.
  if (height >= kBandsFrom && cores_to_spare()) {
    if (auto bands = jpeg_in_two_bands(rgba, width, height, jpeg_quality(quality))) return std::move(*bands);
  }

  tjhandle handle = tjInitCompress();
  if (!handle) return fail(std::string("JPEG encoder: ") + tjGetErrorStr2(nullptr));
  unsigned char* data = nullptr;
  unsigned long size = 0;
  // RGBX reads the RGBA buffer in place and skips the fourth byte: no conversion pass.
  const int rc = tjCompress2(handle, rgba.data(), int(width), int(width) * 4, int(height), TJPF_RGBX, &data, &size,
                             TJSAMP_420, jpeg_quality(quality), 0);
  Result<std::vector<uint8_t>> out = rc == 0 ? Result<std::vector<uint8_t>>(std::vector<uint8_t>(data, data + size))
                                             : fail(std::string("JPEG encoder: ") + tjGetErrorStr2(handle));
  tjFree(data);
  tjDestroy(handle);
  return out;
}

}  // namespace kelvo
