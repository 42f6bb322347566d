// Advice that a large area be backed by huge pages: a fresh 4 KiB page costs
// a fault and a clearing each, and an area of tens of megabytes takes tens
// of thousands of them; huge pages (where the system has them) cut that by a
// factor of 512. Nothing happens where the system gives none.
#pragma once

#include <cstddef>

namespace strokeseg {

// The size of a huge page, to which areas meant for them are aligned.
constexpr size_t kHugePage = size_t{2} << 20;

// Advises the whole huge pages that lie within the bytes from start on.
void AdviseHugePages(void* start, size_t bytes) noexcept;

}  // namespace strokeseg
