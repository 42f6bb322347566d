#include <cstddef>

#include "plugin/function_table.h"
#include "plugin/hand_out_table.h"

static_assert(offsetof(FuncTableEntry, funcAddress) == 2, "funcAddress sits at offset 2");

#define STROKESEG_TABLE_ENTRY(number, function) {number, &strokeseg::function},
extern "C" const FuncTableEntry funcTable[strokeseg::kFuncTableEntries] = {
    STROKESEG_PLUGIN_FUNCTIONS(STROKESEG_TABLE_ENTRY)  // every function, then the end entry
    {0, nullptr},
};
#undef STROKESEG_TABLE_ENTRY
// Three packed entries: what a host compiled from the same declaration reads.
static_assert(sizeof(funcTable) == (sizeof(CalcFunc) == 4 ? 18 : 30),
              "funcTable is 18 bytes on the 32-bit target, 30 on the 64-bit one");

extern "C" int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot) {
    return strokeseg::HandOutTable(tableSlot, funcTable);
}
