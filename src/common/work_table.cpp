#include "common/work_table.h"

namespace strokeseg {

void* ObtainWorkTable(int32_t count, size_t recordSize, TableContents contents) noexcept {
    return AllocateWorkTable(count, recordSize, contents);
}

void ReleaseWorkTable(void* table) noexcept { FreeWorkTable(table); }

}  // namespace strokeseg
