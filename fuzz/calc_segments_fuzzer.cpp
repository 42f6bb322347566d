// Function 2 on an arbitrary mark series.
#include <cstddef>
#include <cstdint>

#include "segments/segments.h"
#include "support/fuzz_call.h"
#include "support/fuzz_series.h"
#include "support/output_properties.h"

// Passes null for inB and inC, so CalcSegments has to work from the marks alone. The result is
// then checked against those marks; a broken property aborts, so returning means that all held.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MarkSeries s = DecodeMarks(data, size);
    const std::vector<float> out = CallTwiceChecked(strokeseg::CalcSegments, "CalcSegments",
                                                    s.prefill, s.marks, nullptr, nullptr);
    RequireNoViolation("CalcSegments", SegmentViolation(static_cast<int32_t>(out.size()),
                                                        out.data(), s.marks.data()));
    return 0;
}
