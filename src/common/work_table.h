// The per-call working table: one fixed record per input bar, taken from the
// heap at the entry of a calculation function and released before it returns.
//
// ObtainWorkTable and ReleaseWorkTable live alone in work_table.cpp so that a
// program linking the static library may define both itself (to count or to
// refuse allocations); the linker then leaves the library's pair out.
#pragma once

#include <cstddef>
#include <cstdint>

namespace strokeseg {

// Bytes for count records of recordSize bytes, or false when that does not
// fit in size_t (on a 32-bit target from about 2^28 bars of 16 bytes).
inline bool WorkTableBytes(size_t count, size_t recordSize, size_t* bytes) {
    if (recordSize != 0 && count > SIZE_MAX / recordSize) return false;
    *bytes = count * recordSize;
    return true;
}

enum TableContents : int32_t {
    TableUncleared = 0,  // every record is written before it is read
    TableZeroed = 1,
};

// count records, zero-filled for TableZeroed; null when the size does not fit
// or the heap refuses. Never throws.
void* ObtainWorkTable(int32_t count, size_t recordSize, TableContents contents) noexcept;
void ReleaseWorkTable(void* table) noexcept;

// The library's own way of taking a table from the heap and giving it back,
// which its ObtainWorkTable and ReleaseWorkTable use. A replacement pair that
// only watches the requests (a counting benchmark) calls these to allocate
// exactly as the library does.
void* AllocateWorkTable(int32_t count, size_t recordSize, TableContents contents) noexcept;
void FreeWorkTable(void* table) noexcept;

}  // namespace strokeseg
