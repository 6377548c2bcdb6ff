#include "output/png_encoder.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include <libdeflate.h>

#include "base/translate.h"
#include "output/spare_cores.h"
#include "output/zlib_stream.h"
#include "platform/huge_pages.h"

namespace kelvo {
namespace {

// Up suits screens (long vertical runs) and costs one subtraction per byte; with it the
// fastest deflate level gives files as small as levels 2 to 6 within a few per cent.
constexpr uint8_t kFilterUp = 2;
// PNG chunk lengths must stay below 2^31; split the picture data well under that.
constexpr std::size_t kMaxChunk = std::size_t(1) << 30;

void put_u32(std::vector<uint8_t>& out, uint32_t v) {
  const uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  out.insert(out.end(), b, b + 4);
}

void put_chunk(std::vector<uint8_t>& out, std::string_view type, std::span<const uint8_t> data) {
  put_u32(out, uint32_t(data.size()));
  const std::size_t type_at = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  // The CRC covers the type and the data.
  put_u32(out, libdeflate_crc32(0, out.data() + type_at, out.size() - type_at));
}

// dst = row - above, bytewise, 16 bytes at a time.
void subtract_rows(const uint8_t* row, const uint8_t* above, uint8_t* dst, std::size_t n) {
  using V = uint8_t __attribute__((vector_size(16)));
  std::size_t i = 0;
  for (; i + sizeof(V) <= n; i += sizeof(V)) {
    V a, b;
    std::memcpy(&a, row + i, sizeof a);
    std::memcpy(&b, above + i, sizeof b);
    const V d = a - b;
    std::memcpy(dst + i, &d, sizeof d);
  }
  for (; i < n; ++i) dst[i] = uint8_t(row[i] - above[i]);
}

// The same where dst lies after row in memory and may overlap it: done from the end, so every
// byte of row is read before anything lands on it.
void subtract_rows_backward(const uint8_t* row, const uint8_t* above, uint8_t* dst, std::size_t n) {
  using V = uint8_t __attribute__((vector_size(16)));
  std::size_t i = n;
  for (; i >= sizeof(V); i -= sizeof(V)) {
    V a, b;
    std::memcpy(&a, row + i - sizeof(V), sizeof a);
    std::memcpy(&b, above + i - sizeof(V), sizeof b);
    const V d = a - b;
    std::memcpy(dst + i - sizeof(V), &d, sizeof d);
  }
  for (; i > 0; --i) dst[i - 1] = uint8_t(row[i - 1] - above[i - 1]);
}

// Width and height a PNG can describe; the picture's row length.
Result<std::size_t> checked_stride(std::size_t rgba_size, uint32_t width, uint32_t height) {
  constexpr uint32_t kMaxSide = 0x7fffffff;
  if (width == 0 || height == 0) return fail(_("The picture is empty."));
  if (width > kMaxSide || height > kMaxSide) return fail(_("The picture is too large for PNG."));
  const unsigned __int128 row_bytes = (unsigned __int128)width * 4;
  const unsigned __int128 filtered_size = (row_bytes + 1) * height;
  if (filtered_size > (unsigned __int128)(SIZE_MAX / 2)) return fail(_("The picture is too large for PNG."));
  if (rgba_size < row_bytes * height) return fail(_("The picture is incomplete."));
  return std::size_t(row_bytes);
}

// Signature, header, the compressed picture data in as many chunks as it needs, end.
std::vector<uint8_t> png_file(std::span<const uint8_t> compressed, uint32_t width, uint32_t height) {
  const std::size_t compressed_size = compressed.size();
  std::vector<uint8_t> out;
  out.reserve(compressed_size + 64 + compressed_size / kMaxChunk * 12);
  static constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  out.insert(out.end(), kSignature, kSignature + 8);

  std::vector<uint8_t> header;
  put_u32(header, width);
  put_u32(header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, adaptive filters, no interlace
  put_chunk(out, "IHDR", header);

  for (std::size_t at = 0; at < compressed_size; at += kMaxChunk) {
    const std::size_t n = std::min(kMaxChunk, compressed_size - at);
    put_chunk(out, "IDAT", compressed.subspan(at, n));
  }
  put_chunk(out, "IEND", {});
  return out;
}

// Filters the rows in place, each moved one byte on behind its filter byte, and compresses them.
// `pixels` holds the rows and then one spare byte a row.
Result<std::vector<uint8_t>> filter_and_compress_in_place(std::span<uint8_t> pixels, uint32_t width, uint32_t height,
                                                          bool in_two_parts) {
  auto checked = checked_stride(pixels.size(), width, height);
  if (!checked) return fail(checked.error());
  const std::size_t stride = *checked;
  const std::size_t filtered_bytes = (stride + 1) * height;
  if (pixels.size() < filtered_bytes) return fail(_("The picture is incomplete."));

  // Row y moves to y * (stride + 1), behind its filter byte: over its own bytes and the start of
  // the rows below, never over the rows above, which it still needs. So rows go from the bottom
  // up, each from its end.
  uint8_t* const p = pixels.data();
  auto filter_rows = [&](std::size_t first, std::size_t end) {
    for (std::size_t y = end; y-- > first;) {
      uint8_t* row = p + y * stride;
      uint8_t* dst = p + y * (stride + 1) + 1;
      if (y == 0) {
        std::memmove(dst, row, stride);
      } else {
        subtract_rows_backward(row, row - stride, dst, stride);
      }
      dst[-1] = kFilterUp;
    }
  };
  auto compressed = zlib_stream(std::span<uint8_t>(p, filtered_bytes), stride + 1, in_two_parts, filter_rows);
  if (!compressed) return fail(compressed.error());
  return png_file(*compressed, width, height);
}

}  // namespace

Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height) {
  const std::size_t filtered_bytes = (std::size_t(width) * 4 + 1) * height;  // checked again below
  return encode_png(rgba, width, height, png_in_two_parts(filtered_bytes, usable_cores()));
}

Result<std::vector<uint8_t>> encode_png(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                                        bool in_two_parts) {
  auto checked = checked_stride(rgba.size(), width, height);
  if (!checked) return fail(checked.error());
  const std::size_t stride = *checked;

  // Each row: its filter byte, then the difference to the row above (zero above the first).
  // Left uninitialised: every byte is written (zeroing 33 MB would cost milliseconds). The rows
  // are filtered part by part on the threads that compress them.
  const std::size_t filtered_bytes = (stride + 1) * height;
  ScratchBuffer filtered(filtered_bytes);
  if (!filtered.data()) return fail(_("Out of memory while encoding the PNG picture."));
  auto filter_rows = [&](std::size_t first, std::size_t end) {
    uint8_t* dst = filtered.data() + first * (stride + 1);
    for (std::size_t y = first; y < end; ++y) {
      const uint8_t* row = rgba.data() + y * stride;
      *dst++ = kFilterUp;
      if (y == 0) {
        std::memcpy(dst, row, stride);
      } else {
        subtract_rows(row, row - stride, dst, stride);
      }
      dst += stride;
    }
  };
  auto compressed =
      zlib_stream(std::span<uint8_t>(filtered.data(), filtered_bytes), stride + 1, in_two_parts, filter_rows);
  if (!compressed) return fail(compressed.error());
  return png_file(*compressed, width, height);
}

Result<std::vector<uint8_t>> encode_png_in_place(std::vector<uint8_t>&& rgba, uint32_t width, uint32_t height) {
  const std::size_t filtered_bytes = (std::size_t(width) * 4 + 1) * height;  // checked again below
  return encode_png_in_place(std::move(rgba), width, height, png_in_two_parts(filtered_bytes, usable_cores()));
}

Result<std::vector<uint8_t>> encode_png_in_place(std::vector<uint8_t>&& rgba, uint32_t width, uint32_t height,
                                                 bool in_two_parts) {
  std::vector<uint8_t> pixels = std::move(rgba);
  auto checked = checked_stride(pixels.size(), width, height);
  if (!checked) return fail(checked.error());
  // One more byte a row; no new buffer when the capture left room for them.
  pixels.resize((*checked + 1) * height);
  auto encoded = filter_and_compress_in_place(pixels, width, height, in_two_parts);
  pixels = {};
  return encoded;
}

Result<std::vector<uint8_t>> encode_png_in_place(std::span<uint8_t> buffer, uint32_t width, uint32_t height) {
  const std::size_t filtered_bytes = (std::size_t(width) * 4 + 1) * height;  // checked again below
  return filter_and_compress_in_place(buffer, width, height, png_in_two_parts(filtered_bytes, usable_cores()));
}

}  // namespace kelvo
