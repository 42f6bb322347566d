#include "fuzz_series.h"

#include <algorithm>
#include <cstring>
#include <random>

namespace {

enum Encoding : uint8_t { Raw = kRawEncoding, Levels = 1, Walk = 2, kEncodings = 3 };

float FromBits(uint32_t bits) {
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float RawValue(const uint8_t* bytes) {
    uint32_t bits = 0;
    for (int i = 3; i >= 0; --i) bits = bits << 8 | bytes[i];
    return FromBits(bits);
}

// A quarter-step grid from 1 to 60.75, or one of the 16 special values.
float LevelValue(uint8_t code) {
    if (code < 16) return SpecialValue(code);
    return 1.0f + static_cast<float>(code - 16) * 0.25f;
}

// The two header bytes and the bars after them.
struct FuzzInput {
    uint8_t encoding = Raw;
    float prefill = 7.5f;
    const uint8_t* bytes = nullptr;
    size_t length = 0;
};

FuzzInput Split(const uint8_t* data, size_t size) {
    FuzzInput in;
    if (size < 2) return in;
    in.encoding = static_cast<uint8_t>(data[0] % kEncodings);
    in.prefill = data[1] < 16 ? SpecialValue(data[1]) : static_cast<float>(data[1]);
    in.bytes = data + 2;
    in.length = size - 2;
    return in;
}

// Value number i of the raw or the levels encoding, and how many of them fit.
float FixedValue(const FuzzInput& in, size_t i) {
    return in.encoding == Raw ? RawValue(in.bytes + 4 * i) : LevelValue(in.bytes[i]);
}

size_t FixedCount(const FuzzInput& in, size_t valuesPerBar) {
    const size_t bars = in.length / ((in.encoding == Raw ? 4 : 1) * valuesPerBar);
    return bars < kMaxFuzzBars ? bars : kMaxFuzzBars;
}

}  // namespace

float SpecialValue(uint8_t code) {
    static const uint32_t bits[16] = {
        0x7FC00000u,  // quiet NaN
        0xFFC00000u,  // negative quiet NaN
        0x7FC12345u,  // NaN with a payload
        0x7F800001u,  // signalling NaN
        0x7F800000u,  // +infinity
        0xFF800000u,  // -infinity
        0x00000000u,  // +0
        0x80000000u,  // -0
        0x00000001u,  // smallest denormal
        0x007FFFFFu,  // largest denormal
        0x00800000u,  // smallest normal
        0x7F7FFFFFu,  // largest finite
        0xFF7FFFFFu,  // most negative finite
        0xBF800000u,  // -1
        0x80000001u,  // negative denormal
        0x4B800000u,  // 2^24, where whole numbers stop being exact
    };
    return FromBits(bits[code & 15]);
}

BarSeries DecodeBars(const uint8_t* data, size_t size) {
    const FuzzInput in = Split(data, size);
    BarSeries s;
    s.prefill = in.prefill;
    if (in.encoding != Walk) {
        const size_t bars = FixedCount(in, 3);
        for (size_t i = 0; i < bars; ++i) {
            s.high.push_back(FixedValue(in, 3 * i));
            s.low.push_back(FixedValue(in, 3 * i + 1));
            s.third.push_back(FixedValue(in, 3 * i + 2));
        }
        return s;
    }

    // Walk: byte 0 of a bar moves the price by -7 to +8 quarter steps, byte 1
    // gives the reach above and below it; 0xFD to 0xFF put the special value
    // named by the high nibble of byte 0 into the third, the low or the high.
    float price = 100.0f;
    const size_t bars = std::min(in.length / 2, kMaxFuzzBars);
    for (size_t i = 0; i < bars; ++i) {
        const uint8_t move = in.bytes[2 * i];
        const uint8_t reach = in.bytes[2 * i + 1];
        price += static_cast<float>((move & 15) - 7) * 0.25f;
        float high = price + static_cast<float>(reach & 15) * 0.25f;
        float low = price - static_cast<float>(reach >> 4) * 0.25f;
        float third = price;
        const float special = SpecialValue(static_cast<uint8_t>(move >> 4));
        if (reach == 0xFF) high = special;
        if (reach == 0xFE) low = special;
        if (reach == 0xFD) third = special;
        s.high.push_back(high);
        s.low.push_back(low);
        s.third.push_back(third);
    }
    return s;
}

MarkSeries DecodeMarks(const uint8_t* data, size_t size) {
    const FuzzInput in = Split(data, size);
    MarkSeries s;
    s.prefill = in.prefill;
    if (in.encoding != Walk) {
        const size_t bars = FixedCount(in, 1);
        for (size_t i = 0; i < bars; ++i) s.marks.push_back(FixedValue(in, i));
        return s;
    }

    // Walk: a zigzag of marks, each byte one mark. Its low two bits give the
    // bars without a mark before it, the rest the size of the swing; 0xF0 and
    // up are a special value in place of the mark.
    float value = 100.0f;
    for (size_t i = 0; i < in.length && s.marks.size() < kMaxFuzzBars; ++i) {
        const uint8_t b = in.bytes[i];
        if (b >= 0xF0) {
            s.marks.push_back(SpecialValue(b));
            continue;
        }
        for (int gap = b & 3; gap > 0 && s.marks.size() < kMaxFuzzBars - 1; --gap) {
            s.marks.push_back(0.0f);
        }
        const float swing = static_cast<float>((b >> 2) + 1) * 0.25f;
        value += i % 2 == 0 ? swing : -swing;
        s.marks.push_back(value);
    }
    return s;
}

BarSeries RandomBars(uint32_t seed, size_t bars) {
    std::mt19937 random(seed);
    std::vector<uint8_t> bytes = {Walk, static_cast<uint8_t>(random())};
    for (size_t i = 0; i < 2 * bars; ++i) bytes.push_back(static_cast<uint8_t>(random()));
    return DecodeBars(bytes.data(), bytes.size());
}
