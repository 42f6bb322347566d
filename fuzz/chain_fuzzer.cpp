// Function 1 on arbitrary bars, then function 2 on its marks, as a formula
// that draws segments chains them.
#include <cstddef>
#include <cstdint>

#include "fuzz_call.h"
#include "fuzz_series.h"
#include "output_properties.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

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
    return 0;
}
