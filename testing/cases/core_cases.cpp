/*
 * Keeps two tables of examples, each filled by one Make function and handed out by reference
 * through an accessor that builds it on first use. A stroke row pairs high and low with the
 * expected out and, in some rows, with the merged records behind it; a segment row has only marks
 * and the expected out. Stroke rows without a third series depend on ThirdSeries: its values
 * already stand at both ends of their expected out, so its formula and those rows must change
 * together.
 */
#include "core_cases.h"

#include <limits>

namespace {

// Compares unequal to everything, itself included. It also stands in expected merged records, so a
// plain == on those fields fails even when the result is right.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// The rows of both tables keep their hand layout: a case and its series
// side by side.
std::vector<StrokeCase> MakeStrokeCases() {
    // clang-format off
    std::vector<StrokeCase> cases = {
        // Inclusion merging.
        {"one bar", {7}, {3}, {}, {100}, {{0, 0, 7, 3}}},
        {"second bar inside the first", {10, 9}, {5, 6}, {}, {100, 101}, {{0, 1, 10, 5}}},
        {"bar spanning the first keeps bar 0", {10, 12}, {5, 4}, {}, {100, 101}, {{0, 1, 10, 5}}},
        {"untouched first record makes a bottom",
         {10, 12, 9, 11}, {5, 4, 4.5f, 6}, {}, {100, 0, 4.5f, 103},
         {{0, 1, 10, 5}, {2, 2, 9, 4.5f}, {3, 3, 11, 6}}},
        {"untouched first record makes a top",
         {10, 12, 11, 9}, {5, 4, 6, 3}, {}, {100, 0, 11, 103},
         {{0, 1, 10, 5}, {2, 2, 11, 6}, {3, 3, 9, 3}}},
        {"equal high is included, up", {10, 12, 12}, {6, 8, 9}, {}, {100, 0, 102},
         {{0, 0, 10, 6}, {1, 2, 12, 9}}},
        {"equal low is included, up", {10, 12, 11}, {8, 10, 10}, {}, {100, 0, 102},
         {{0, 0, 10, 8}, {1, 2, 12, 10}}},
        {"down merging", {12, 10, 9.5f}, {10, 8, 8.5f}, {}, {100, 0, 102},
         {{0, 0, 12, 10}, {1, 2, 9.5f, 8}}},
        {"up merging with a spanning bar", {10, 12, 13}, {8, 10, 9}, {}, {100, 0, 102},
         {{0, 0, 10, 8}, {1, 2, 13, 10}}},
        {"inclusion tests the merged record",
         {10, 12, 11.5f, 11.75f}, {8, 10, 10.5f, 10.25f}, {}, {100, 0, 12, 103},
         {{0, 0, 10, 8}, {1, 2, 12, 10.5f}, {3, 3, 11.75f, 10.25f}}},
        {"all bars equal", {5, 5, 5, 5, 5}, {3, 3, 3, 3, 3}, {}, {100, 0, 0, 0, 104},
         {{0, 4, 5, 3}}},
        {"NaN high is never merged",
         {10, 12, kNaN, 11.5f, 13}, {8, 10, 9, 10.5f, 11}, {}, {100, 0, 0, 0, 104},
         {{0, 0, 10, 8}, {1, 1, 12, 10}, {2, 2, kNaN, 9}, {3, 3, 11.5f, 10.5f}, {4, 4, 13, 11}}},
        {"NaN low is never merged",
         {10, 12, 11, 11.5f, 13}, {8, 10, kNaN, 10.5f, 11}, {}, {100, 0, 0, 0, 104},
         {{0, 0, 10, 8}, {1, 1, 12, 10}, {2, 2, 11, kNaN}, {3, 3, 11.5f, 10.5f}, {4, 4, 13, 11}}},

        // Fractals and stroke endpoints.
        {"two bars", {7, 8}, {3, 4}, {}, {100, 101}, {}},
        {"four rising bars, no fractal", {10, 11, 12, 13}, {5, 6, 7, 8}, {}, {100, 0, 0, 103}, {}},
        {"alternating endpoints",
         {10, 12, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13},
         {8, 10, 12, 11, 10, 9, 8, 9, 10, 11, 12, 11}, {},
         {100, 0, 14, 0, 0, 0, 8, 0, 0, 0, 14, 111}, {}},
        {"equal high replaces the top", {10, 15, 13, 14, 15, 12}, {8, 12, 10, 11, 12, 9}, {},
         {100, 0, 0, 0, 15, 105}, {}},
        {"lower top is ignored", {10, 15, 13, 14, 14.5f, 12}, {8, 12, 10, 11, 12, 9}, {},
         {100, 15, 0, 0, 0, 105}, {}},
        {"equal low replaces the bottom", {12, 8, 10, 9, 8, 11}, {10, 5, 7, 6, 5, 8}, {},
         {100, 0, 0, 0, 5, 105}, {}},
        {"merged distance 3 failing the span", {10, 15, 14, 13, 12, 13}, {8, 12, 11, 10, 9, 10},
         {}, {100, 15, 0, 0, 0, 105}, {}},
        {"merged distance 3 passing the span",
         {10, 15, 14, 13.5f, 13, 12, 13}, {8, 12, 11, 11.5f, 10, 9, 10}, {},
         {100, 15, 0, 0, 0, 9, 106},
         {{0, 0, 10, 8}, {1, 1, 15, 12}, {2, 3, 13.5f, 11}, {4, 4, 13, 10}, {5, 5, 12, 9},
          {6, 6, 13, 10}}},
        {"span counts from the first bar of the record",
         {10, 11, 12, 11.5f, 11, 10, 9, 10, 11}, {9, 10, 11, 11.25f, 10, 9, 8, 9, 10}, {},
         {100, 0, 0, 12, 0, 0, 8, 0, 108}, {}},
        {"merged distance 2 ignored whatever the span",
         {10, 11, 12, 11, 10, 9.75f, 9.75f, 9.75f, 9.75f, 11},
         {9, 10, 11, 10, 9, 9.25f, 9.25f, 9.25f, 9.25f, 10}, {},
         {100, 0, 12, 0, 0, 0, 0, 0, 0, 109},
         {{0, 0, 10, 9}, {1, 1, 11, 10}, {2, 2, 12, 11}, {3, 3, 11, 10}, {4, 8, 9.75f, 9},
          {9, 9, 11, 10}}},
        {"mark on the last bar of a merged run", {10, 12, 14, 13.5f, 12}, {8, 9, 11, 11.5f, 10},
         {}, {100, 0, 0, 14, 104}, {}},
        {"ends take the third series even when 0 or negative", {10, 11, 12, 13}, {5, 6, 7, 8},
         {0, 50, 50, -5}, {0, 0, 0, -5}, {}},
        {"a negative fractal is written", {12, 8, 10}, {2, -3, 1}, {}, {100, -3, 102}, {}},
    };
    // clang-format on
    return cases;
}

// Expected values follow from the marks by hand. In the falling line row, the top 14 at bar 3 is
// held back because the stroke three before it reaches only 12, below 13. The bottom 12 at bar 6
// confirms it, and the bars between step by (12 - 14) / 3, giving 13.333333 and 12.666667.
std::vector<SegmentCase> MakeSegmentCases() {
    // Eight marks, at the odd bars 1 to 15. The two rows before the one that uses this series hold
    // its first twelve and fourteen bars, so they show what six and seven marks give.
    const std::vector<float> sixteen = {0, 10, 0, 5, 0, 12, 0, 7, 0, 15, 0, 9, 0, 13, 0, 8};
    std::vector<float> negative = sixteen;
    // Bar 2 held 0, which is no mark either, so the eight marks and the expected out stay the
    // same.
    negative[2] = -3;
    std::vector<float> notANumber = sixteen;
    // Bar 4 lies between the marks 5 and 12; taking NaN for a mark would break up the stroke that
    // joins them.
    notANumber[4] = kNaN;
    std::vector<float> topAtNine(16, 0.0f);
    // 15 is no lower than the tops 12 and 13 beside it, and the earlier rise to 12 overlaps the
    // fall from 15 to 9, so it is written at once. With a single endpoint there is no line to
    // draw, and the other bars stay 0.
    topAtNine[9] = 15;

    // clang-format off
    std::vector<SegmentCase> cases = {
        {"six marks are too few", {0, 10, 0, 5, 0, 12, 0, 7, 0, 15, 0, 9},
         std::vector<float>(12, 0.0f)},
        {"seven marks, no candidate", {0, 10, 0, 5, 0, 12, 0, 7, 0, 15, 0, 9, 0, 13},
         std::vector<float>(14, 0.0f)},
        {"top written at once, no line", sixteen, topAtNine},
        {"negative value is no mark", negative, topAtNine},
        {"NaN is no mark", notANumber, topAtNine},
        {"held top confirmed by the next bottom, falling line",
         {7, 12, 9, 14, 13, 14, 12, 15, 14, 18},
         {0, 0, 0, 14, 13.333333f, 12.666667f, 12, 0, 0, 0}},
        {"held bottom confirmed by the next top, rising thirds",
         {11, 10, 11, 7, 9, 8, 9, 4, 9, 4},
         {0, 0, 0, 7, 7.66666651f, 8.33333302f, 9, 0, 0, 0}},
        {"held top replaced by a higher one", {8, 10, 9, 14, 12, 14, 13, 18, 14, 18, 16},
         {0, 0, 0, 0, 0, 0, 0, 18, 0, 0, 0}},
        {"written top replaced by a higher one", {6, 10, 7, 12, 8, 12, 9, 13, 11, 12, 9},
         {0, 0, 0, 0, 0, 0, 0, 13, 0, 0, 0}},
        {"equal extreme does not replace", {9, 10, 8, 12, 10, 12, 8, 9, 4},
         {0, 0, 0, 12, 0, 0, 0, 0, 0}},
        {"held extreme at the end is dropped", {13, 14, 13, 14, 9, 12, 9, 11},
         {0, 0, 0, 14, 0, 0, 0, 0}},
        {"only extreme held back is never written", {10, 13, 11, 16, 15, 16, 14},
         std::vector<float>(7, 0.0f)},
        {"flat stroke counts as down: top", {13, 8, 11, 12, 12, 9, 10}, {0, 0, 0, 12, 0, 0, 0}},
        {"bottom", {8, 12, 9, 8, 9, 11, 10}, {0, 0, 0, 8, 0, 0, 0}},
        {"flat stroke is never a bottom", {8, 12, 9, 8, 8, 11, 10}, std::vector<float>(7, 0.0f)},
        {"rising line shows the order of operations", {9, 4, 9, 4, 0, 7, 0, 0, 6, 8, 3, 5, 3},
         {0, 0, 0, 4, 4.66666651f, 5.33333349f, 6, 6.66666698f, 7.33333349f, 8, 0, 0, 0}},
        {"endpoints on neighbouring bars", {14, 18, 17, 22, 17, 21, 17, 21},
         {0, 0, 0, 22, 17, 0, 0, 0}},
    };
    // clang-format on
    return cases;
}

}  // namespace

const std::vector<StrokeCase>& StrokeCases() {
    // Built by the first call, not at program start, so test code may ask for the table while
    // other static objects are still being set up. Initialization of a local static is
    // thread-safe, and later calls return the same vector.
    static const std::vector<StrokeCase> cases = MakeStrokeCases();
    return cases;
}

const std::vector<SegmentCase>& SegmentCases() {
    // Built on first use, like the stroke table; references into it stay valid until static
    // objects are destroyed at exit.
    static const std::vector<SegmentCase> cases = MakeSegmentCases();
    return cases;
}

std::vector<float> ThirdSeries(const StrokeCase& c) {
    // An empty series means "not given", so a row cannot ask for an empty third series.
    if (!c.third.empty()) return c.third;
    std::vector<float> third(c.high.size());
    // Whole numbers this small are exact in float, so the ends can be compared exactly. They
    // differ at each bar and lie above the finite highs in the table, so a value from the wrong
    // bar or series shows: six bars must begin with 100 and end with 105.
    for (size_t i = 0; i < third.size(); ++i) third[i] = 100.0f + static_cast<float>(i);
    return third;
}
