// The case table of both calculation functions: input series and the exact
// expected out. Plain data with no test framework, so that every test host
// (native, through the loaded library, and the Windows host) runs the same
// cases.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ExpectedMerged {
    int32_t firstBar;
    int32_t lastBar;
    float high;
    float low;
};

struct StrokeCase {
    std::string name;
    std::vector<float> high;
    std::vector<float> low;
    std::vector<float> third;            // inC; the cases without one use 100, 101, 102, ...
    std::vector<float> out;              // expected out of function 1
    std::vector<ExpectedMerged> merged;  // expected merged bars; empty: not checked
};

struct SegmentCase {
    std::string name;
    std::vector<float> marks;  // inA of function 2
    std::vector<float> out;    // expected out of function 2
};

const std::vector<StrokeCase>& StrokeCases();
const std::vector<SegmentCase>& SegmentCases();

// inC of a stroke case: its own third series, or 100 + bar.
std::vector<float> ThirdSeries(const StrokeCase& c);
