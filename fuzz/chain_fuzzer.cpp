// Function 1 on arbitrary bars, then function 2 on its marks, as a formula
// that draws segments chains them; then both once more under the MXCSR that
// the input's last two bytes give, a host's rounding, FTZ, DAZ, exception
// masks and flags, which must change no bit.
#include <cstddef>
#include <cstdint>

#include "segments/segments.h"
#include "strokes/strokes.h"
#include "support/fuzz_call.h"
#include "support/fuzz_series.h"
#include "support/output_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BarSeries s = DecodeBars(data, size);
    const auto n = static_cast<int32_t>(s.high.size());
    const std::vector<float> marks = CallTwiceChecked(strokeseg::CalcStrokes, "CalcStrokes",
                                                      s.prefill, s.high, &s.low, &s.third);
    RequireNoViolation("CalcStrokes", StrokeViolation(n, marks.data(), s.high.data(), s.low.data(),
                                                      s.third.data()));
    const std::vector<float> out = CallTwiceChecked(strokeseg::CalcSegments, "CalcSegments",
                                                    s.prefill, marks, &s.low, &s.third);
    RequireNoViolation("CalcSegments", SegmentViolation(n, out.data(), marks.data()));
    const uint32_t host = HostMxcsr(data, size);
    RequireSameUnderHostMxcsr(strokeseg::CalcStrokes, "CalcStrokes", host, s.high, &s.low, &s.third,
                              marks);
    RequireSameUnderHostMxcsr(strokeseg::CalcSegments, "CalcSegments", host, marks, &s.low,
                              &s.third, out);
    return 0;
}
