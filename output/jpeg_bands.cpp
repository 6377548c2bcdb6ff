// A JPEG scan can be cut at restart markers: the decoder resets its DC predictions there, so
// two bands encoded separately with a restart after every row of MCUs decode exactly like
// one picture. Both bands use the same tables; the join keeps the first band's headers
// (with the full height), renumbers the second band's markers to continue the sequence, and
// puts one marker between the bands.
#include "output/jpeg_bands.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <jpeglib.h>

namespace kelvo {
namespace {

constexpr uint32_t kMcuRows = 16;  // 4:2:0: an MCU is 16×16 pixels

struct ErrorJump {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void jump_out(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorJump*>(cinfo->err)->jump, 1); }
void stay_quiet(j_common_ptr, int) {}

// One band as a complete JPEG file (malloc'ed by libjpeg), or nothing. No C++ object with a
// destructor lives across the setjmp.
bool encode_band(const uint8_t* rgba, uint32_t width, uint32_t rows, int quality, unsigned char** out,
                 unsigned long* size) {
  jpeg_compress_struct cinfo;
  ErrorJump error;
  cinfo.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jump_out;
  error.manager.emit_message = stay_quiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&cinfo);
    return false;
  }
  jpeg_create_compress(&cinfo);
  jpeg_mem_dest(&cinfo, out, size);
  cinfo.image_width = width;
  cinfo.image_height = rows;
  cinfo.input_components = 4;
  cinfo.in_color_space = JCS_EXT_RGBX;
  jpeg_set_defaults(&cinfo);
  jpeg_set_quality(&cinfo, quality, TRUE);
  cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 2;
  cinfo.comp_info[1].h_samp_factor = cinfo.comp_info[1].v_samp_factor = 1;
  cinfo.comp_info[2].h_samp_factor = cinfo.comp_info[2].v_samp_factor = 1;
  cinfo.optimize_coding = FALSE;
  cinfo.restart_in_rows = 1;
  jpeg_start_compress(&cinfo, TRUE);
  const std::size_t stride = std::size_t(width) * 4;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(rgba + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  return true;
}

struct Band {
  unsigned char* data = nullptr;
  unsigned long size = 0;
  bool ok = false;
  ~Band() { std::free(data); }
};

// Offset of the first marker `code` (0xFF code) among the headers, or nothing.
std::optional<std::size_t> find_marker(const Band& b, uint8_t code) {
  for (std::size_t i = 2; i + 4 <= b.size && b.data[i] == 0xFF;) {
    if (b.data[i + 1] == code) return i;
    i += 2 + ((std::size_t(b.data[i + 2]) << 8) | b.data[i + 3]);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<uint8_t>> jpeg_in_two_bands(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                                      int quality) {
  const uint32_t top_rows = height / 2 / kMcuRows * kMcuRows;
  if (top_rows == 0 || top_rows >= height || rgba.size() < std::size_t(width) * height * 4) return std::nullopt;

  Band top, bottom;
  std::thread helper([&] { top.ok = encode_band(rgba.data(), width, top_rows, quality, &top.data, &top.size); });
  bottom.ok = encode_band(rgba.data() + std::size_t(width) * 4 * top_rows, width, height - top_rows, quality,
                          &bottom.data, &bottom.size);
  helper.join();
  if (!top.ok || !bottom.ok) return std::nullopt;

  auto top_sof = find_marker(top, 0xC0);
  auto bottom_sos = find_marker(bottom, 0xDA);
  if (!top_sof || !bottom_sos || top.size < 4 || bottom.size < 4) return std::nullopt;
  const std::size_t bottom_scan = *bottom_sos + 2 + ((std::size_t(bottom.data[*bottom_sos + 2]) << 8) |
                                                     bottom.data[*bottom_sos + 3]);

  std::vector<uint8_t> out(top.data, top.data + top.size - 2);  // without its end marker
  out[*top_sof + 5] = uint8_t(height >> 8);
  out[*top_sof + 6] = uint8_t(height);
  // The first band has one interval per MCU row and markers between them: RST0 … RST(n-2).
  const uint32_t top_intervals = top_rows / kMcuRows;
  out.insert(out.end(), {0xFF, uint8_t(0xD0 + (top_intervals - 1) % 8)});
  const std::size_t at = out.size();
  out.insert(out.end(), bottom.data + bottom_scan, bottom.data + bottom.size);  // its end marker too
  for (std::size_t i = at; i + 1 < out.size(); ++i) {
    if (out[i] != 0xFF) continue;
    const uint8_t code = out[i + 1];
    if (code >= 0xD0 && code <= 0xD7) out[i + 1] = uint8_t(0xD0 + (code - 0xD0 + top_intervals) % 8);
    ++i;  // a stuffed 0x00 or a marker code: never the start of another marker
  }
  return out;
}

}  // namespace kelvo
