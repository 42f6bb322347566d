#include <cstdlib>

#include "common/work_table.h"

void* AllocateWorkTable(int32_t count, size_t recordSize, bool cleared) noexcept {
    size_t bytes = 0;
    if (count < 1 || !WorkTableBytes(static_cast<size_t>(count), recordSize, &bytes)) return nullptr;
    // calloc hands out fresh pages from the system already zeroed, so the
    // clearing costs nothing for large tables.
    return cleared ? std::calloc(static_cast<size_t>(count), recordSize) : std::malloc(bytes);
}

void FreeWorkTable(void* table) noexcept { std::free(table); }
