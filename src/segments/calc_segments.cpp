#include "common/float_environment.h"
#include "segments/segment_polyline.h"
#include "segments/segments.h"

namespace strokeseg {

namespace {

// The eight-wide loops save a fraction of a nanosecond a bar, and asking the
// processor whether it has them costs several microseconds in a virtual
// machine (two traps into the hypervisor): by themselves they are taken only
// from this many bars on. STROKESEG_SIMD forces a path at every length.
constexpr int32_t kWideFromBars = 65536;

StrokePath SegmentPathFor(int32_t dataLen) {
    if (dataLen < kWideFromBars && ForcedStrokePath() < 0) return StrokePathSse2;
    return BestStrokePath(dataLen);
}

}  // namespace

void STROKESEG_CDECL CalcSegments(int32_t dataLen, float* out, const float* inA, const float*,
                                  const float*) {
    const FloatEnvironmentScope floatEnvironment;
    if (dataLen < 1) return;

    // The stages BuildStrokeTable, MarkSegmentEndpoints and FillSegmentLines
    // in one pass without a table: a stroke table would be written once and
    // read once, and its fresh pages cost more than the scan itself.
    WriteSegmentPolylineOn(SegmentPathFor(dataLen), dataLen, inA, out);
}

}  // namespace strokeseg
