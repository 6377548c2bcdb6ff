#pragma once
// Big picture buffers are fresh memory on every shot (the program gives them back when freed),
// and faulting in 33 MB page by page costs tens of milliseconds on a busy machine. Huge pages
// cut that to a handful of faults where the kernel allows them (transparent huge pages in
// "madvise" or "always" mode); elsewhere these are plain buffers.
#include <cstddef>
#include <cstdint>

namespace kelvo {

// Asks for huge pages over the whole 2 MiB-aligned part of [data, data + size). Call it before
// the memory is first touched. A hint: failures change nothing.
void advise_huge_pages(void* data, std::size_t size);

// Uninitialised bytes in their own mapping, returned to the system when destroyed.
class ScratchBuffer {
 public:
  explicit ScratchBuffer(std::size_t size);
  ~ScratchBuffer();
  ScratchBuffer(const ScratchBuffer&) = delete;
  ScratchBuffer& operator=(const ScratchBuffer&) = delete;

  // Null when the memory could not be had.
  uint8_t* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
};

}  // namespace kelvo
