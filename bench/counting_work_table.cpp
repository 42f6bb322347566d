// This program's own ObtainWorkTable and ReleaseWorkTable: the linker takes
// these instead of the library's pair, so every table of the core passes
// here. They allocate exactly as the library does and only keep count.
#include "counting_work_table.h"

#include <cstdint>

#include "common/work_table.h"

namespace {

TableCounts counts{};

// The benchmarks call the core from one thread, and a call holds one table
// at a time; a few slots remember each live table's size for its release
// without allocating anything in the timed path.
struct LiveTable {
    void* table;
    size_t bytes;
};
LiveTable live[8];

}  // namespace

void* strokeseg::ObtainWorkTable(int32_t count, size_t recordSize,
                                 TableContents contents) noexcept {
    void* table = strokeseg::AllocateWorkTable(count, recordSize, contents);
    if (table == nullptr) return nullptr;
    const size_t bytes = static_cast<size_t>(count) * recordSize;
    for (LiveTable& slot : live) {
        if (slot.table != nullptr) continue;
        slot = {table, bytes};
        break;
    }
    counts.liveBytes += bytes;
    if (counts.liveBytes > counts.peakBytes) counts.peakBytes = counts.liveBytes;
    ++counts.tables;
    return table;
}

void strokeseg::ReleaseWorkTable(void* table) noexcept {
    for (LiveTable& slot : live) {
        if (slot.table != table || table == nullptr) continue;
        counts.liveBytes -= slot.bytes;
        slot = {nullptr, 0};
        break;
    }
    strokeseg::FreeWorkTable(table);
}

TableCounts CurrentTableCounts() { return counts; }

void ResetTableCounts() {
    counts.peakBytes = counts.liveBytes;
    counts.tables = 0;
}
