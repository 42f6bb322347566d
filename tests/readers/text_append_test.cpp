// The tool's float text against std::to_chars, the shortest text that reads
// back as the same float: the tool takes a quicker way for prices in cents.
#include "text_append.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>

using namespace strokeseg::readers;

namespace {

std::string Written(float value) {
    char text[kMaxValueText];
    return std::string(text, WriteFloat(text, value));
}

// to_chars writes no terminating zero; the text ends at the returned ptr.
std::string ToChars(float value) {
    char text[64];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

TEST(FloatText, IsTheShortestTextThatReadsBack) {
    // Takes in both zeros, a subnormal, the smallest normal value, infinities and NaN. The
    // notation changes within the list: 10000 stays as it is, but 100000 becomes 1e+05, which is
    // shorter.
    const float kCases[] = {0.0f,
                            -0.0f,
                            0.01f,
                            0.05f,
                            0.1f,
                            0.5f,
                            1.0f,
                            9.99f,
                            10.0f,
                            12.34f,
                            100.0f,
                            1000.0f,
                            9999.99f,
                            10000.0f,
                            100000.0f,
                            123456.7f,
                            0.001f,
                            0.0001f,
                            -12.34f,
                            1e-40f,
                            3.4e38f,
                            std::numeric_limits<float>::min(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            std::nanf("")};
    // Texts are compared, not values, since NaN never equals itself and -0 equals 0.
    for (float value : kCases) EXPECT_EQ(Written(value), ToChars(value)) << ToChars(value);
}

TEST(FloatText, MatchesOnEveryPriceInCentsAndItsNeighbours) {
    int mismatches = 0;
    auto check = [&](float value) {
        // The counter rises only on a mismatch, and only the first five are printed.
        if (Written(value) != ToChars(value) && ++mismatches <= 5) {
            ADD_FAILURE() << ToChars(value) << " written as " << Written(value);
        }
    };
    // From 0.01 to 11000.00. The floats just below and above each price are not that price and
    // need longer text, so a shortcut that rounds to cents would fail on them.
    for (int32_t cents = 1; cents <= 1100000; ++cents) {
        const float price = static_cast<float>(cents) / 100.0f;
        check(price);
        check(std::nextafter(price, 0.0f));
        check(std::nextafter(price, 1e9f));
        check(static_cast<float>(cents) / 1000.0f);
    }
    // A fixed seed gives the same sequence on each run; the bits reach NaNs, subnormals and
    // negative values too.
    std::mt19937 random(7);
    for (int i = 0; i < 2000000; ++i) {
        const auto bits = static_cast<uint32_t>(random());
        float value;
        std::memcpy(&value, &bits, sizeof value);
        check(value);
    }
    EXPECT_EQ(mismatches, 0);
}

}  // namespace
