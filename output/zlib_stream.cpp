// libdeflate is the fastest deflate here but only compresses a whole buffer into a final
// stream, so it cannot make the first half of a stream that another thread continues. zlib
// can: its sync flush ends a part on a byte boundary without a final block. A large input is
// therefore cut in two: the head goes through zlib on a helper thread while libdeflate
// compresses the tail on this one, and the two raw parts, joined, are one deflate stream.
// Back-references never cross the cut, which costs a little size, not correctness.
#include "output/zlib_stream.h"

#include <zlib.h>

#include <cstring>
#include <memory>
#include <thread>

#include <libdeflate.h>

#include "base/translate.h"
#include "output/spare_cores.h"
#include "platform/huge_pages.h"

namespace kelvo {
namespace {

constexpr int kLevel = 1;
// zlib level 1 runs about 1.35 times slower than libdeflate level 1 on screen pictures, so
// it gets the smaller share for both halves to end together.
constexpr double kHeadShare = 0.42;

struct CompressorFree {
  void operator()(libdeflate_compressor* c) const { libdeflate_free_compressor(c); }
};
using Compressor = std::unique_ptr<libdeflate_compressor, CompressorFree>;

void put_u32_be(std::vector<uint8_t>& out, uint32_t v) {
  out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// Raw deflate of `data` by zlib, ended with a sync flush (no final block), in `out` (made here).
// Its size, or 0 on failure.
std::size_t zlib_head(std::span<const uint8_t> data, std::unique_ptr<ScratchBuffer>& out) {
  z_stream z{};
  if (deflateInit2(&z, kLevel, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
  out = std::make_unique<ScratchBuffer>(deflateBound(&z, data.size()) + 64);
  bool done = false;
  if (out->data()) {
    z.next_in = const_cast<Bytef*>(data.data());
    z.avail_in = uInt(data.size());
    z.next_out = out->data();
    z.avail_out = uInt(out->size());
    done = deflate(&z, Z_SYNC_FLUSH) == Z_OK && z.avail_in == 0 && z.avail_out > 0;
  }
  deflateEnd(&z);
  return done ? out->size() - z.avail_out : 0;
}

}  // namespace

Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data) {
  return zlib_stream(data, png_in_two_parts(data.size(), usable_cores()));
}

Result<std::vector<uint8_t>> zlib_stream(std::span<const uint8_t> data, bool in_two_parts) {
  // Nothing is written: the data is there already.
  return zlib_stream(std::span<uint8_t>(const_cast<uint8_t*>(data.data()), data.size()), 1, in_two_parts,
                     [](std::size_t, std::size_t) {});
}

Result<std::vector<uint8_t>> zlib_stream(std::span<uint8_t> buffer, std::size_t unit, bool in_two_parts,
                                         const PartWriter& write) {
  if (unit == 0 || buffer.size() % unit != 0) return fail(_("The PNG picture could not be compressed."));
  Compressor compressor(libdeflate_alloc_compressor(kLevel));
  if (!compressor) return fail(_("Out of memory while encoding the PNG picture."));

  // Small data is not worth a thread; zlib takes lengths as 32-bit.
  const std::size_t units = buffer.size() / unit;
  const bool split = in_two_parts && buffer.size() >= kTwoPartsFrom && buffer.size() < kTwoPartsBelow;
  const std::size_t head_units = split ? std::size_t(double(units) * kHeadShare) : 0;
  const std::span<const uint8_t> head_in(buffer.data(), head_units * unit);
  const std::span<const uint8_t> tail = std::span<const uint8_t>(buffer).subspan(head_in.size());

  // The tail is written before the head starts: a writer working in place may then spill
  // the head's last unit into the start of the tail's first one.
  write(head_units, units);
  std::unique_ptr<ScratchBuffer> head;
  std::size_t head_size = 0;
  uLong head_adler = 1;
  std::thread helper;
  if (split) {
    helper = std::thread([&] {
      write(0, head_units);
      head_size = zlib_head(head_in, head);
      head_adler = libdeflate_adler32(1, head_in.data(), head_in.size());
    });
  }

  const std::size_t bound = libdeflate_deflate_compress_bound(compressor.get(), tail.size());
  ScratchBuffer tail_out(bound);
  const std::size_t tail_size =
      tail_out.data() ? libdeflate_deflate_compress(compressor.get(), tail.data(), tail.size(), tail_out.data(), bound)
                      : 0;
  const uLong tail_adler = libdeflate_adler32(1, tail.data(), tail.size());
  if (helper.joinable()) helper.join();
  if (tail_size == 0 || (split && head_size == 0)) return fail(_("The PNG picture could not be compressed."));
  const uLong adler = split ? adler32_combine(head_adler, tail_adler, z_off_t(tail.size())) : tail_adler;

  std::vector<uint8_t> out;
  out.reserve(2 + head_size + tail_size + 4);
  out.insert(out.end(), {0x78, 0x01});  // deflate, 32 KiB window, fastest level; check bits fit
  if (head_size) out.insert(out.end(), head->data(), head->data() + head_size);
  out.insert(out.end(), tail_out.data(), tail_out.data() + tail_size);
  put_u32_be(out, uint32_t(adler));
  return out;
}

}  // namespace kelvo
