#include "common/float_environment.h"
#include "segments/segment_polyline.h"
#include "segments/segments.h"

namespace strokeseg {

void STROKESEG_CDECL CalcSegments(int32_t dataLen, float* out, const float* inA, const float*,
                                  const float*) {
    const FloatEnvironmentScope floatEnvironment;
    if (dataLen < 1) return;

    // The stages BuildStrokeTable, MarkSegmentEndpoints and FillSegmentLines
    // in one pass without a table: a stroke table would be written once and
    // read once, and its fresh pages cost more than the scan itself.
    WriteSegmentPolylineOn(BestStrokePath(dataLen), dataLen, inA, out);
}

}  // namespace strokeseg
