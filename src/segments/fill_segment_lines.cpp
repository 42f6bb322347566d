#include <cstring>

#include "segments/segments.h"

namespace {

// Endpoints lie tens of bars apart, so the search for the next one takes
// blocks of 16 bars with one test each: four vector compares of four floats
// against 0, or-ed together; only the block that holds an endpoint is looked
// at bar by bar. (The compiler makes no vector code of the plain loop.) An
// ordered compare, like IsMark: NaN is no mark.
typedef float Float4 __attribute__((vector_size(16)));
typedef int32_t Mask4 __attribute__((vector_size(16)));
constexpr int32_t kBarsPerBlock = 16;

bool BlockHoldsMark(const float* bars) {
    Float4 v[4];
    std::memcpy(v, bars, sizeof v);
    const Float4 zero = {0.0f, 0.0f, 0.0f, 0.0f};
    const Mask4 marks = (v[0] > zero) | (v[1] > zero) | (v[2] > zero) | (v[3] > zero);
    uint64_t halves[2];
    std::memcpy(halves, &marks, sizeof halves);
    return (halves[0] | halves[1]) != 0;
}

int32_t NextEndpoint(const float* out, int32_t from, int32_t dataLen) {
    int32_t k = from;
    while (dataLen - k >= kBarsPerBlock && !BlockHoldsMark(out + k)) k += kBarsPerBlock;
    while (k < dataLen && !IsMark(out[k])) ++k;
    return k;
}

}  // namespace

// Every bar between two endpoints gets ((d / w) * f) + left, each step a
// 32-bit float operation in exactly this order; the last bit depends on it.
void FillSegmentLines(int32_t dataLen, float* out) noexcept {
    int32_t prevEndpoint = NextEndpoint(out, 0, dataLen);
    for (int32_t k = NextEndpoint(out, prevEndpoint + 1, dataLen); k < dataLen;
         k = NextEndpoint(out, k + 1, dataLen)) {
        const float left = out[prevEndpoint];
        const float d = out[k] - left;
        const float w = static_cast<float>(k - prevEndpoint);
        const float slope = d / w;
        for (int32_t m = prevEndpoint + 1; m < k; ++m) {
            const float f = static_cast<float>(m - prevEndpoint);
            const float rise = slope * f;
            out[m] = rise + left;
        }
        prevEndpoint = k;
    }
}
