/*
 * Trims an area to whole huge pages and passes them to madvise, ignoring its result.
 */
#include "common/huge_pages.h"

#include <cstdint>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace strokeseg {

void AdviseHugePages(void* start, size_t bytes) noexcept {
#if defined(__linux__)
    const auto first = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    // With no whole page inside, end can lie below first and the difference would wrap.
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

}  // namespace strokeseg
