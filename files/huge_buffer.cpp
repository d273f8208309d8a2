#include "files/huge_buffer.h"

#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>

namespace files {

void* AllocateBuffer(std::size_t bytes) noexcept {
  if (bytes < kHugePage) return std::malloc(bytes == 0 ? 1 : bytes);
  // aligned_alloc wants a multiple of the alignment; the rounding also keeps
  // the last huge page from being shared with another allocation.
  if (bytes > SIZE_MAX - kHugePage) return nullptr;
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void* p = std::aligned_alloc(kHugePage, rounded);
  // Only advice: where huge pages are unavailable the memory works as usual.
  if (p != nullptr) (void)::madvise(p, rounded, MADV_HUGEPAGE);
  return p;
}

void FreeBuffer(void* p) noexcept { std::free(p); }

}  // namespace files
