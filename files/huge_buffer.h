// Memory for large byte buffers (a whole file read in one go, the working
// bitmap) that the kernel may back with transparent huge pages: a first
// touch of a 72 MB picture then costs a few dozen page faults instead of
// eighteen thousand.
//
// Contract:
// - AllocateBuffer(bytes) gives memory for `bytes` bytes (one byte when 0 is
//   asked), not zeroed, or nullptr when there is none; it never throws.
// - From kHugePage (2 MiB) on, the block starts on a 2 MiB boundary, is
//   rounded up to whole 2 MiB, and is offered for huge pages
//   (madvise MADV_HUGEPAGE). That is advice only: where huge pages are
//   unavailable the memory works as usual. Smaller blocks come from malloc.
// - FreeBuffer releases what AllocateBuffer gave (nullptr is allowed); it
//   needs no size.
#pragma once

#include <cstddef>

namespace files {

inline constexpr std::size_t kHugePage = std::size_t{2} << 20;

void* AllocateBuffer(std::size_t bytes) noexcept;
void FreeBuffer(void* p) noexcept;

}  // namespace files
