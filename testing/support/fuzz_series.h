// Turns fuzzer bytes into the series of a calculation call.
//
// Byte 0 picks the encoding of the bars, byte 1 what out holds before the
// call; the rest are the bars:
//   raw     every value is 4 bytes of float bits, so any NaN payload, infinity
//           or denormal can appear;
//   levels  every value is 1 byte: a price on a coarse grid (equal highs and
//           lows are common) or, for a few byte values, a special float;
//   walk    a price walk with small steps that yields many fractals, strokes
//           and segments, now and then a special value in place of a price.
// At most kMaxFuzzBars bars are decoded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

inline constexpr size_t kMaxFuzzBars = 4096;

struct BarSeries {
    std::vector<float> high;
    std::vector<float> low;
    std::vector<float> third;
    float prefill = 0.0f;  // what out holds before the call
};

struct MarkSeries {
    std::vector<float> marks;
    float prefill = 0.0f;
};

BarSeries DecodeBars(const uint8_t* data, size_t size);
MarkSeries DecodeMarks(const uint8_t* data, size_t size);

// The special float of one byte value: NaNs with several payloads, both
// infinities and zeros, denormals, the extremes, negatives.
float SpecialValue(uint8_t code);

// bars bars (at most kMaxFuzzBars) of a random walk in the walk encoding,
// special values included, the same for the same seed.
BarSeries RandomBars(uint32_t seed, size_t bars);

// Byte 0 of a raw encoding, for writers of seed inputs.
inline constexpr uint8_t kRawEncoding = 0;
