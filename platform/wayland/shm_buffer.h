#pragma once
// A wl_shm buffer in an anonymous shared-memory file, kept between screen copies and made
// again only when the shape the compositor asks for changes.
#include <cstddef>
#include <cstdint>

#include "base/result.h"

struct wl_buffer;
struct wl_shm;

namespace kelvo {

class ShmBuffer {
 public:
  ShmBuffer() = default;
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  // Makes sure the buffer has this shape; reuses the current one when it already has.
  Result<void> ensure(wl_shm* shm, uint32_t format, uint32_t width, uint32_t height, uint32_t stride);
  void release();

  wl_buffer* buffer() const { return buffer_; }
  const uint8_t* data() const { return data_; }

 private:
  wl_buffer* buffer_ = nullptr;
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  uint32_t format_ = 0, width_ = 0, height_ = 0, stride_ = 0;
};

}  // namespace kelvo
