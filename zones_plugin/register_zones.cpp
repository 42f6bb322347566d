// The companion's table and its one export, handed out as the main plug-in
// hands out its own.
#include "plugin/hand_out_table.h"
#include "zone_functions.h"

namespace {

using strokeseg::zones::CalcZoneBand;

#define STROKESEG_ZONE_ENTRY(number, level, bound) \
    {number, &CalcZoneBand<level, &strokeseg_zone::bound>},
const FuncTableEntry kZoneTable[] = {
    STROKESEG_ZONE_FUNCTIONS(STROKESEG_ZONE_ENTRY)  // functions 1 to 4
    {0, nullptr},
};
#undef STROKESEG_ZONE_ENTRY
static_assert(sizeof(kZoneTable) == 5 * sizeof(FuncTableEntry), "five packed entries");

}  // namespace

extern "C" int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot) {
    return strokeseg::HandOutTable(tableSlot, kZoneTable);
}
