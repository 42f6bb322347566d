#include <cstddef>

#include "plugin/function_table.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

static_assert(offsetof(FuncTableEntry, funcAddress) == 2, "funcAddress sits at offset 2");

extern "C" const FuncTableEntry funcTable[strokeseg::kFuncTableEntries] = {
    {STROKESEG_CALC_STROKES, &strokeseg::CalcStrokes},
    {STROKESEG_CALC_SEGMENTS, &strokeseg::CalcSegments},
    {0, nullptr},
};

// Decides by the slot alone; no record is kept of earlier calls.
extern "C" int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot) {
    if (*tableSlot != nullptr) return 0;
    *tableSlot = funcTable;
    return 1;
}
