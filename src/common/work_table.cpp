#include "common/work_table.h"

namespace strokeseg {

void* ObtainWorkTable(int32_t count, size_t recordSize, bool cleared) noexcept {
    return AllocateWorkTable(count, recordSize, cleared);
}

void ReleaseWorkTable(void* table) noexcept { FreeWorkTable(table); }

}  // namespace strokeseg
