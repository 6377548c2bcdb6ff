#include "platform/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace kelvo {

void advise_huge_pages(void* data, std::size_t size) {
  constexpr uintptr_t kHuge = uintptr_t(2) << 20;
  // The start rounds up and the end down: 3 MiB from address 1 MiB gives 2 to 4 MiB.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + kHuge - 1) & ~(kHuge - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + size) & ~(kHuge - 1);
  if (end > begin) madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

ScratchBuffer::ScratchBuffer(std::size_t size) {
  if (size == 0) return;
  // A whole number of huge pages: the kernel then starts the mapping on a huge page too, so the
  // first bytes, which every user writes, fault in one huge page rather than page by page.
  constexpr std::size_t kHuge = std::size_t(2) << 20;
  if (size >= kHuge && size <= SIZE_MAX - kHuge) size = (size + kHuge - 1) & ~(kHuge - 1);
  void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  data_ = static_cast<uint8_t*>(p);
  size_ = size;
  advise_huge_pages(data_, size_);
}

ScratchBuffer::~ScratchBuffer() {
  if (data_) munmap(data_, size_);
}

}  // namespace kelvo
