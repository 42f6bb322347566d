// Bit-exact comparison of float series for gtest, printing nine significant
// digits (enough to tell any two floats apart).
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// Widening to double is exact, so the digits are those of the float. The longest cell, such as ",
// -1.17549435e-38", has 17 characters and fits the buffer.
inline std::string FormatSeries(const std::vector<float>& series) {
    std::string text;
    char cell[32];
    for (size_t i = 0; i < series.size(); ++i) {
        std::snprintf(cell, sizeof cell, "%s%.9g", i ? ", " : "", static_cast<double>(series[i]));
        text += cell;
    }
    return text;
}

// Unlike ==, this tells +0 from -0 and accepts two NaNs with the same bits.
inline bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The loop runs only when the lengths agree, so neither series is read past its end, and it stops
// at the first difference. Both series are printed whole on failure.
inline ::testing::AssertionResult SeriesEqual(const std::vector<float>& actual,
                                              const std::vector<float>& expected) {
    bool same = actual.size() == expected.size();
    for (size_t i = 0; same && i < actual.size(); ++i) same = SameBits(actual[i], expected[i]);
    if (same) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "\n  actual:   " << FormatSeries(actual)
                                         << "\n  expected: " << FormatSeries(expected);
}
