#include "common/float_environment.h"
#include "common/work_table.h"
#include "segments/segment_polyline.h"
#include "segments/segments.h"

namespace strokeseg {

void STROKESEG_CDECL CalcSegments(int32_t dataLen, float* out, const float* inA, const float*,
                                  const float*) {
    const FloatEnvironmentScope floatEnvironment;
    if (dataLen < 1) return;

    // No field of the stroke table is read before it is written: not cleared.
    auto* strokes =
        static_cast<StrokeRecord*>(ObtainWorkTable(dataLen, sizeof(StrokeRecord), TableUncleared));
    if (strokes == nullptr) {
        // The defined "nothing found": all zeros.
        ClearSeries(dataLen, out);
        return;
    }

    // MarkSegmentEndpoints and FillSegmentLines in one pass that writes out
    // once.
    const int32_t markCount = BuildStrokeTable(dataLen, inA, strokes);
    WriteSegmentPolyline(strokes, markCount, dataLen, out);
    ReleaseWorkTable(strokes);
}

}  // namespace strokeseg
