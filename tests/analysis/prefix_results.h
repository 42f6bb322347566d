// What the tests compare the analysis library with: both plug-in functions
// on a prefix of a series, and the series built back from the library's
// lists and history rows.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "strokeseg/analysis.h"

struct Bars {
    std::string name;
    std::vector<float> high, low, third;
};

struct SeriesPair {
    std::vector<float> strokes, segments;
};

// Function 1 and then function 2 on bars 0..t.
SeriesPair PluginOnPrefix(const Bars& bars, int32_t t);

// The result at bar t as the rows say: the items they hold at t, bar 0 and
// bar t from the third series.
SeriesPair ReplayRows(const std::vector<strokeseg_row>& rows, const Bars& bars, int32_t t);

// Call `call` (0 to last) of a stream fed bar t of full: call 0 appends the
// bar, the later ones update it; drafts of its values first, the bar's own
// at the last call. seen follows, holding the bars as the stream has them.
int StreamCall(strokeseg_stream* stream, const Bars& full, int32_t t, int call, int last,
               const std::function<float(float)>& draft, Bars* seen);

// The series of a stroke list (with the third series at both ends) and of a
// segment list.
SeriesPair SeriesOfLists(int32_t n, const std::vector<strokeseg_point>& strokes,
                         const std::vector<strokeseg_point>& segments, float firstThird,
                         float lastThird);

// Random walks, coarse grids with equal values, NaN, infinities, zeros and
// negatives, and the sample files; longest about 4000 bars.
std::vector<Bars> TestSeries();

// Short series on a grid of whole numbers around 0, so that many stroke
// endpoints lie at or below 0 and are no marks of function 2: walks whose
// third series is mostly 0 with a mark now and then, and (every other one)
// BottomThatMovesUp varied a little, where an extreme mostly moves up its
// list as one before it drops.
std::vector<Bars> SeriesAroundZero(uint32_t seed, int count);

// Bars whose segment top at bar 9 drops at bar 28 while the bottom at bar 13
// after it stays (its result at bar 27 holds both, at 28 the bottom alone).
Bars BottomThatMovesUp();

// Bit for bit, naming the first bar that differs.
::testing::AssertionResult SameSeries(const std::vector<float>& actual,
                                      const std::vector<float>& expected);

std::vector<strokeseg_point> Points(const strokeseg_point* points, int32_t count);
