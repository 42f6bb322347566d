// Function 1 on arbitrary high, low and third series.
#include <cstddef>
#include <cstdint>

#include "strokes/strokes.h"
#include "support/fuzz_call.h"
#include "support/fuzz_series.h"
#include "support/output_properties.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BarSeries s = DecodeBars(data, size);
    const std::vector<float> out = CallTwiceChecked(strokeseg::CalcStrokes, "CalcStrokes",
                                                    s.prefill, s.high, &s.low, &s.third);
    RequireNoViolation("CalcStrokes", StrokeViolation(static_cast<int32_t>(out.size()), out.data(),
                                                      s.high.data(), s.low.data(), s.third.data()));
    return 0;
}
