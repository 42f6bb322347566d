#include "common/float_environment.h"
#include "strokes/stroke_machine.h"
#include "strokes/strokes.h"

namespace strokeseg {

void STROKESEG_CDECL CalcStrokes(int32_t dataLen, float* out, const float* inA, const float* inB,
                                 const float* inC) {
    const FloatEnvironmentScope floatEnvironment;
    if (dataLen < 1) return;

    StrokeMachine machine = StartStrokeMachine(0, inA[0], inB[0]);
    out[0] = 0.0f;
    RunStrokeMachine(&machine, 1, dataLen, inA, inB, out);
    WriteFinishedEndpoints(machine, out);

    out[dataLen - 1] = inC[dataLen - 1];
    out[0] = inC[0];
}

}  // namespace strokeseg
