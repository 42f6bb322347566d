#include "common/float_environment.h"
#include "common/series.h"
#include "common/work_table.h"
#include "strokes/strokes.h"

namespace strokeseg {

void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC) {
    const FloatEnvironmentScope floatEnvironment;
    if (dataLen < 1) return;

    auto* merged = static_cast<MergedBar*>(ObtainWorkTable(dataLen, sizeof(MergedBar), true));
    ClearSeries(dataLen, out);
    // Without a table the result is the defined "nothing found": all zeros.
    if (merged == nullptr) return;

    const int32_t mergedCount = MergeInclusiveBars(dataLen, inA, inB, merged);
    MarkStrokeEndpoints(merged, mergedCount, out);

    out[dataLen - 1] = inC[dataLen - 1];
    out[0] = inC[0];
    ReleaseWorkTable(merged);
}

}  // namespace strokeseg
