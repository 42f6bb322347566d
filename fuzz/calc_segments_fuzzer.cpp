// Function 2 on an arbitrary mark series.
#include <cstddef>
#include <cstdint>

#include "fuzz_call.h"
#include "fuzz_series.h"
#include "output_properties.h"
#include "segments/segments.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const MarkSeries s = DecodeMarks(data, size);
    const std::vector<float> out = CallTwiceChecked(strokeseg::CalcSegments, "CalcSegments",
                                                    s.prefill, s.marks, nullptr, nullptr);
    RequireNoViolation("CalcSegments", SegmentViolation(static_cast<int32_t>(out.size()),
                                                        out.data(), s.marks.data()));
    return 0;
}
