#include "zone_functions.h"

#include <new>
#include <stdexcept>
#include <vector>

#include "common/float_environment.h"
#include "engine.h"
#include "zones.h"

namespace strokeseg::zones {

namespace {

// The zones of one level of the bars; false when there is no memory.
bool ZonesOf(int32_t dataLen, const float* high, const float* low, const float* third,
             int32_t level, std::vector<strokeseg_zone>* zones) {
    try {
        analysis::Engine engine;
        std::vector<float> strokes(static_cast<size_t>(dataLen));
        analysis::AnalyzeSeries(&engine, dataLen, high, low, third, strokes.data());
        const std::vector<strokeseg_point>& points =
            level == STROKESEG_STROKE ? engine.strokes : engine.segments;
        analysis::ZoneList list;
        analysis::FollowZones(&list, points.data(), static_cast<int32_t>(points.size()), level);
        *zones = std::move(list.zones);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    } catch (const std::length_error&) {
        return false;
    }
}

}  // namespace

template <int32_t Level, float strokeseg_zone::*Bound>
void STROKESEG_CDECL CalcZoneBand(int32_t dataLen, float* out, const float* high, const float* low,
                                  const float* third) {
    if (dataLen < 1) return;
    const FloatEnvironmentScope floatEnvironment;
    std::vector<strokeseg_zone> zones;
    if (!ZonesOf(dataLen, high, low, third, Level, &zones)) return;
    for (int32_t i = 0; i < dataLen; ++i) out[i] = 0.0f;
    // In the order the zones formed, so that a later zone holds the bar it
    // shares with the one before.
    for (const strokeseg_zone& z : zones) {
        const int32_t last = z.ended != 0 ? z.lastBar : dataLen - 1;
        for (int32_t bar = z.firstBar; bar <= last; ++bar) out[bar] = z.*Bound;
    }
}

template void STROKESEG_CDECL CalcZoneBand<STROKESEG_STROKE, &strokeseg_zone::zg>(int32_t, float*,
                                                                                  const float*,
                                                                                  const float*,
                                                                                  const float*);
template void STROKESEG_CDECL CalcZoneBand<STROKESEG_STROKE, &strokeseg_zone::zd>(int32_t, float*,
                                                                                  const float*,
                                                                                  const float*,
                                                                                  const float*);
template void STROKESEG_CDECL CalcZoneBand<STROKESEG_SEGMENT, &strokeseg_zone::zg>(int32_t, float*,
                                                                                   const float*,
                                                                                   const float*,
                                                                                   const float*);
template void STROKESEG_CDECL CalcZoneBand<STROKESEG_SEGMENT, &strokeseg_zone::zd>(int32_t, float*,
                                                                                   const float*,
                                                                                   const float*,
                                                                                   const float*);

}  // namespace strokeseg::zones
