// The companion's table and its one export, handed out as the main plug-in
// hands out its own.
#include "plugin/hand_out_table.h"
#include "zone_functions.h"

namespace {

const FuncTableEntry kZoneTable[] = {
    {strokeseg::zones::kStrokeZoneTop, &strokeseg::zones::CalcStrokeZoneTops},
    {strokeseg::zones::kStrokeZoneBottom, &strokeseg::zones::CalcStrokeZoneBottoms},
    {strokeseg::zones::kSegmentZoneTop, &strokeseg::zones::CalcSegmentZoneTops},
    {strokeseg::zones::kSegmentZoneBottom, &strokeseg::zones::CalcSegmentZoneBottoms},
    {0, nullptr},
};
static_assert(sizeof(kZoneTable) == 5 * sizeof(FuncTableEntry), "five packed entries");

}  // namespace

extern "C" int32_t STROKESEG_CDECL RegisterTdxFunc(const FuncTableEntry** tableSlot) {
    return strokeseg::HandOutTable(tableSlot, kZoneTable);
}
