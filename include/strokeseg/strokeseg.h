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

/* One entry of the function table: 6 bytes on the 32-bit target, funcAddress
 * at offset 2, no padding between entries. The end entry is all zeros. */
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

/* The function with number funcNumber in a table that ends with an all-zero
 * entry, or null when the table is null or has no such function. */
static inline CalcFunc StrokesegFindFunc(const FuncTableEntry* table, uint16_t funcNumber) {
    if (table == NULL || funcNumber == 0) return NULL;
    for (; table->funcNumber != 0 || table->funcAddress != NULL; ++table) {
        if (table->funcNumber == funcNumber) return table->funcAddress;
    }
    return NULL;
}

#ifdef __cplusplus
static_assert(sizeof(FuncTableEntry) == 2 + sizeof(CalcFunc), "FuncTableEntry must be packed");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FuncTableEntry) == 6, "FuncTableEntry is 6 bytes on the 32-bit target");
#endif
#endif

#endif
