/*
 * Keeps one shared-memory buffer that the compositor writes and this process reads through its own
 * mapping. ensure() returns early while the shape is unchanged; otherwise it drops the old buffer
 * and builds file, mapping, pool and buffer in that order. Members are set only once the mapping
 * exists, so after a failure buffer_ is null and the next call starts afresh.
 */
#include "platform/wayland/shm_buffer.h"
#include "base/translate.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include <wayland-client.h>

namespace kelvo {

ShmBuffer::~ShmBuffer() { release(); }

void ShmBuffer::release() {
  // The pointers are cleared below, so calling this twice, or before the destructor, does nothing
  // more.
  if (buffer_) wl_buffer_destroy(buffer_);
  if (data_) munmap(data_, size_);
  buffer_ = nullptr;
  data_ = nullptr;
  size_ = 0;
}

Result<void> ShmBuffer::ensure(wl_shm* shm, uint32_t format, uint32_t width, uint32_t height, uint32_t stride) {
  if (buffer_ && format == format_ && width == width_ && height == height_ && stride == stride_) return {};
  release();
  const std::size_t size = std::size_t(stride) * height;
  // The protocol carries the pool's size as a signed 32-bit number.
  if (size == 0 || size > std::size_t(INT32_MAX)) return fail(_("The compositor asked for a screen copy buffer of an impossible size."));
  const int fd = memfd_create("kelvo-screen-copy", MFD_CLOEXEC);
  if (fd < 0) return fail(fill(_("Cannot make shared memory for the screen copy: {reason}."), {{"reason", std::strerror(errno)}}));
  if (ftruncate(fd, off_t(size)) != 0) {
    // close() may overwrite errno, so the reason is kept first.
    const int error = errno;
    close(fd);
    return fail(fill(_("Cannot make shared memory for the screen copy: {reason}."), {{"reason", std::strerror(error)}}));
  }
  void* data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (data == MAP_FAILED) {
    const int error = errno;
    close(fd);
    return fail(fill(_("Cannot map shared memory for the screen copy: {reason}."), {{"reason", std::strerror(error)}}));
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(size));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, int32_t(width), int32_t(height), int32_t(stride), format);
  // The buffer keeps the pool's memory alive on both sides; neither the pool nor the file is needed now.
  wl_shm_pool_destroy(pool);
  close(fd);
  data_ = static_cast<uint8_t*>(data);
  size_ = size;
  format_ = format;
  width_ = width;
  height_ = height;
  stride_ = stride;
  return {};
}

}  // namespace kelvo
