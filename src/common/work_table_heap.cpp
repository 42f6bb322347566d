#include <cstdlib>
#include <cstring>

#include "common/huge_pages.h"
#include "common/work_table.h"

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace strokeseg {

namespace {

// Every table starts kHeaderBytes behind a header that tells the release how
// the table was taken.
struct TableHeader {
    void* base;     // what to give back: the malloc block or the mapping
    size_t mapped;  // length of the mapping, 0 for a malloc block
};
constexpr size_t kHeaderBytes = 64;
static_assert(sizeof(TableHeader) <= kHeaderBytes, "the header fits in front of the table");

void* BehindHeader(void* base, size_t mapped, char* table) {
    const TableHeader header{base, mapped};
    std::memcpy(table - kHeaderBytes, &header, sizeof header);
    return table;
}

#if defined(__linux__)
// A large table is mapped on its own, in whole huge pages from an aligned
// start, and advised for them (a call over ten million bars would otherwise
// take tens of thousands of faults). Fresh pages come zeroed.
constexpr size_t kMapFrom = size_t{4} << 20;

void* MapTable(size_t bytes) {
    if (bytes > SIZE_MAX - 2 * kHugePage - kHeaderBytes) return nullptr;
    const size_t pages = (bytes + kHugePage - 1) & ~(kHugePage - 1);
    const size_t length = pages + kHugePage + kHeaderBytes;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const uintptr_t first = reinterpret_cast<uintptr_t>(base) + kHeaderBytes;
    char* table = reinterpret_cast<char*>((first + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1));
    AdviseHugePages(table, pages);
    return BehindHeader(base, length, table);
}
#endif

}  // namespace

void* AllocateWorkTable(int32_t count, size_t recordSize, TableContents contents) noexcept {
    size_t bytes = 0;
    if (count < 1 || !WorkTableBytes(static_cast<size_t>(count), recordSize, &bytes))
        return nullptr;
#if defined(__linux__)
    if (bytes >= kMapFrom) return MapTable(bytes);
#endif
    if (bytes > SIZE_MAX - kHeaderBytes) return nullptr;
    // calloc hands out fresh pages from the system already zeroed, so the
    // clearing costs nothing for large tables.
    void* base = contents == TableZeroed ? std::calloc(1, bytes + kHeaderBytes)
                                         : std::malloc(bytes + kHeaderBytes);
    if (base == nullptr) return nullptr;
    return BehindHeader(base, 0, static_cast<char*>(base) + kHeaderBytes);
}

void FreeWorkTable(void* table) noexcept {
    if (table == nullptr) return;
    TableHeader header;
    std::memcpy(&header, static_cast<char*>(table) - kHeaderBytes, sizeof header);
#if defined(__linux__)
    if (header.mapped != 0) {
        munmap(header.base, header.mapped);
        return;
    }
#endif
    std::free(header.base);
}

}  // namespace strokeseg
