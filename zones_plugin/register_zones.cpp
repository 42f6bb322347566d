// The companion's table and its one export, handed out as the main plug-in
// hands out its own.
#include "plugin/hand_out_table.h"
#include "zone_functions.h"

namespace {

using strokeseg::zones::CalcZoneBand;

const FuncTableEntry kZoneTable[] = {
    {1, &CalcZoneBand<STROKESEG_STROKE, &strokeseg_zone::zg>},
    {2, &CalcZoneBand<STROKESEG_STROKE, &strokeseg_zone::zd>},
    {3, &CalcZoneBand<STROKESEG_SEGMENT, &strokeseg_zone::zg>},
    {4, &CalcZoneBand<STROKESEG_SEGMENT, &strokeseg_zone::zd>},
    {0, nullptr},
};
static_assert(sizeof(kZoneTable) == 5 * sizeof(FuncTableEntry), "five packed entries");

}  // namespace

extern "C" int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot) {
    return strokeseg::HandOutTable(tableSlot, kZoneTable);
}
