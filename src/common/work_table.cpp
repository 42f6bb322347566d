// The allocation seam: this file holds ObtainWorkTable and ReleaseWorkTable
// and nothing else, so that in the static library they are an archive member
// of their own. A program that defines both itself (to count or to refuse
// tables) never needs this member, and the linker leaves it out; were
// anything else defined here, the member would be pulled in for that and
// clash with the program's pair. tests/work_table_test.cpp fails when the
// program's pair stops receiving the core's requests.
#include "common/work_table.h"

namespace strokeseg {

void* ObtainWorkTable(int32_t count, size_t recordSize, TableContents contents) noexcept {
    return AllocateWorkTable(count, recordSize, contents);
}

void ReleaseWorkTable(void* table) noexcept { FreeWorkTable(table); }

}  // namespace strokeseg
