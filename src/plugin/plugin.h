/* The contact between the plug-in and the terminal's formula engine: the
 * calling frame of every calculation function, the packed function table and
 * the one export that hands the table out.
 *
 * Plain C so that C and C++ hosts can include it. */
#ifndef STROKESEG_PLUGIN_H
#define STROKESEG_PLUGIN_H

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

#ifdef __cplusplus
extern "C" {
#endif

/* Every calculation function: dataLen bars, out filled by the function,
 * three input series read by it. All four arrays hold dataLen floats, oldest
 * bar first. cdecl: the caller removes the arguments. */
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
 * returns 1; otherwise writes nothing and returns 0. */
STROKESEG_EXPORT int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(FuncTableEntry) == 2 + sizeof(CalcFunc), "FuncTableEntry must be packed");
#if UINTPTR_MAX == 0xFFFFFFFFu
static_assert(sizeof(FuncTableEntry) == 6, "FuncTableEntry is 6 bytes on the 32-bit target");
#endif
#endif

#endif
