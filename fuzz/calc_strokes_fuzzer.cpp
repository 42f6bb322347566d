// Function 1 on arbitrary high, low and third series; the lanes of every
// instruction path give the scalar machine's bits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "strokes/strokes.h"
#include "support/fuzz_call.h"
#include "support/fuzz_series.h"
#include "support/output_properties.h"

// Checks the public function first, for repeatable output and for the rules of its marks, then
// runs the scalar path directly and holds each other path against it on the same bars.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BarSeries s = DecodeBars(data, size);
    const std::vector<float> out = CallTwiceChecked(strokeseg::CalcStrokes, "CalcStrokes",
                                                    s.prefill, s.high, &s.low, &s.third);
    RequireNoViolation("CalcStrokes", StrokeViolation(static_cast<int32_t>(out.size()), out.data(),
                                                      s.high.data(), s.low.data(), s.third.data()));

    const auto dataLen = static_cast<int32_t>(s.high.size());
    // Scalar and lane buffers start from the same prefill, so a place that neither path writes
    // cannot show up as a difference.
    std::vector<float> scalar(s.high.size(), s.prefill);
    strokeseg::CalcStrokesOn(strokeseg::StrokePathScalar, dataLen, scalar.data(), s.high.data(),
                             s.low.data(), s.third.data(), nullptr);
    // The bound is the path count, so a path added to the enum below it is compared without a
    // change here.
    for (int32_t p = 1; p < strokeseg::kStrokePathCount; ++p) {
        const auto path = static_cast<strokeseg::StrokePath>(p);
        // A fresh buffer per path keeps one path's results from hiding what the next fails to
        // write. The comparison is by bytes: 0.0 and -0.0 differ, while NaNs with the same bits
        // agree.
        std::vector<float> lanes(s.high.size(), s.prefill);
        strokeseg::CalcStrokesOn(path, dataLen, lanes.data(), s.high.data(), s.low.data(),
                                 s.third.data(), nullptr);
        // An empty series has no data to compare (and memcmp takes no null).
        if (!scalar.empty() &&
            std::memcmp(lanes.data(), scalar.data(), scalar.size() * sizeof(float)) != 0) {
            std::fprintf(stderr, "CalcStrokes: path %d differs from the scalar machine\n",
                         static_cast<int>(path));
            // Aborting makes the fuzzer keep the input that caused the difference.
            std::abort();
        }
    }
    return 0;
}
