/* strokeseg: stroke and segment analysis over series of 32-bit floats.
 *
 * The library has one entry, RegisterTdxFunc, which hands out the function
 * table: numbered calculation functions that all share the CalcFunc frame.
 * The terminal's formula engine reaches the functions this way, and so does
 * every other program; they are not exported by name.
 *
 *   const FuncTableEntry* table = StrokesegFuncTable();
 *   CalcFunc strokes = StrokesegFindFunc(table, STROKESEG_CALC_STROKES);
 *   CalcFunc segments = StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS);
 *   strokes(n, marks, high, low, third);
 *   segments(n, line, marks, NULL, NULL);
 *
 * Series are dataLen floats, bar 0 the oldest. In a mark series a value
 * greater than 0 marks a bar; 0, negative values and NaN are no marks.
 *
 * The functions keep no state between calls and start no threads: they may
 * run on several threads at once as long as no two calls share an out array.
 *
 * Plain C (C99 or later) and C++. */
#ifndef STROKESEG_STROKESEG_H
#define STROKESEG_STROKESEG_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32)
#define STROKESEG_CDECL __cdecl
#elif defined(__i386__)
#define STROKESEG_CDECL __attribute__((cdecl))
#else
#define STROKESEG_CDECL
#endif

#if defined(STROKESEG_BUILDING_LIBRARY) && defined(_WIN32)
#define STROKESEG_EXPORT __declspec(dllexport)
#elif defined(STROKESEG_BUILDING_LIBRARY)
#define STROKESEG_EXPORT __attribute__((visibility("default")))
#else
#define STROKESEG_EXPORT
#endif

/* Function numbers in the table.
 *
 * STROKESEG_CALC_STROKES: inA the high and inB the low of each bar, inC a
 * third series. out becomes a mark series of stroke endpoints: at each
 * endpoint bar the top's high or the bottom's low, 0 elsewhere, except that
 * the first and the last bar receive inC's values at those bars.
 *
 * STROKESEG_CALC_SEGMENTS: inA a mark series of stroke endpoints, as
 * STROKESEG_CALC_STROKES writes it; inB and inC are never read and may be
 * null. out becomes the segment line: each segment top and bottom at its bar,
 * the straight line between two neighbouring ones, 0 before the first and
 * after the last. */
#define STROKESEG_CALC_STROKES 1
#define STROKESEG_CALC_SEGMENTS 2

#ifdef __cplusplus
extern "C" {
#endif

/* Every calculation function: dataLen bars, out filled by the function,
 * three input series read by it. All four arrays hold dataLen floats, oldest
 * bar first; out must not overlap an input. out is cleared before any input
 * is read, so its former contents never matter; with dataLen below 1 nothing
 * is read or written. cdecl: the caller removes the arguments. */
typedef void(STROKESEG_CDECL* CalcFunc)(int32_t dataLen, float* out, const float* inA,
                                        const float* inB, const float* inC);

/* One entry of the function table, packed: the number, then at offset 2 the
 * address, no padding between entries; 6 bytes in a 32-bit process, 10 in a
 * 64-bit one. The end entry is all zeros. */
#pragma pack(push, 1)
typedef struct FuncTableEntry {
    uint16_t funcNumber;
    CalcFunc funcAddress;
} FuncTableEntry;
#pragma pack(pop)

/* If *tableSlot is null, stores the address of the function table there and
 * returns 1; otherwise writes nothing and returns 0. tableSlot itself must
 * not be null. The table stays valid while the library is loaded. */
STROKESEG_EXPORT int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot);

#ifdef __cplusplus
}
#endif

/* The function table, obtained through RegisterTdxFunc with an empty slot. */
static inline const FuncTableEntry* StrokesegFuncTable(void) {
    const FuncTableEntry* table = NULL;
    return RegisterTdxFunc(&table) == 1 ? table : NULL;
}

/* A function table has at most this many entries, its all-zero end entry
 * included. A walk that meets no end entry within them stops there and takes
 * the table for malformed, rather than reading on without bound. */
#define STROKESEG_MAX_TABLE_ENTRIES 1024

/* The number of entries before the all-zero end entry, or -1 when the table
 * is null, an entry has a number without an address or an address without a
 * number, or no end entry comes within STROKESEG_MAX_TABLE_ENTRIES. */
static inline int32_t StrokesegTableEntries(const FuncTableEntry* table) {
    int32_t i;
    if (table == NULL) return -1;
    for (i = 0; i < STROKESEG_MAX_TABLE_ENTRIES; ++i) {
        const int noNumber = table[i].funcNumber == 0;
        const int noAddress = table[i].funcAddress == NULL;
        if (noNumber && noAddress) return i;
        if (noNumber || noAddress) return -1;
    }
    return -1;
}

/* The first function with number funcNumber, or null when funcNumber is 0,
 * the table is malformed (StrokesegTableEntries returns -1) or it has no such
 * function. */
static inline CalcFunc StrokesegFindFunc(const FuncTableEntry* table, uint16_t funcNumber) {
    const int32_t entries = StrokesegTableEntries(table);
    int32_t i;
    if (funcNumber == 0) return NULL;
    for (i = 0; i < entries; ++i) {
        if (table[i].funcNumber == funcNumber) return table[i].funcAddress;
    }
    return NULL;
}

#ifdef __cplusplus
static_assert(sizeof(FuncTableEntry) == 2 + sizeof(CalcFunc), "FuncTableEntry must be packed");
static_assert(sizeof(CalcFunc) == 4 || sizeof(CalcFunc) == 8, "a 32-bit or a 64-bit target");
static_assert(sizeof(FuncTableEntry) == (sizeof(CalcFunc) == 4 ? 6 : 10),
              "FuncTableEntry is 6 bytes on the 32-bit target, 10 on the 64-bit one");
#endif

#endif
