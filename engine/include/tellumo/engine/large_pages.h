#pragma once

#include <cstddef>
#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace tellumo {

// Fresh memory is paid for page by page when first written, and under virtualisation each
// 4 KB page is dear: a reply body of tens of megabytes touches thousands of them. Where the
// system grants large pages on request, the whole 2 MB stretches inside a buffer about to be
// filled are asked for as such. A hint only: nothing changes where it is refused.
inline void adviseLargePages(void* data, std::size_t size) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLarge = std::uintptr_t(2) << 20;
  if (!data || size < 2 * kLarge) return;
  const auto start = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t begin = (start + kLarge - 1) & ~(kLarge - 1);
  const std::uintptr_t end = (start + size) & ~(kLarge - 1);
  if (end > begin) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)data;
  (void)size;
#endif
}

}  // namespace tellumo
