// What RegisterTdxFunc does with a plug-in's table: hands it out where the
// caller's slot holds null, and decides by the slot alone.
#pragma once

#include <cstdint>

#include "plugin/plugin.h"

namespace strokeseg {

inline int32_t HandOutTable(const FuncTableEntry** tableSlot, const FuncTableEntry* table) {
    if (*tableSlot != nullptr) return 0;
    *tableSlot = table;
    return 1;
}

}  // namespace strokeseg
