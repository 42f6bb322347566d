// Price series for the benchmarks: a seeded random walk shaped like daily
// bars, and the bundled real histories laid end to end.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct BarSeries {
    std::vector<float> high;
    std::vector<float> low;
    std::vector<float> close;
};

// count daily-like bars: a random walk of the close in cent ticks, open at the
// previous close, high and low beyond both by a random reach. About a quarter
// of the bars lie inside or span the bar before them, and rounding to ticks
// gives now and then equal highs or equal lows of neighbouring bars. The
// same seed gives the same bars on every platform.
BarSeries RandomWalkBars(int32_t count, uint64_t seed);

// The sample histories of the data folder, oldest first, one after the
// other and repeated until count bars are filled.
BarSeries TiledSampleBars(int32_t count);

// Series that defeat the lanes' guess of the state a few dozen bars back.
// EqualRunBars: the random walk with every bar repeated 60 to 400 times, so
// that merged bars are longer than a lane's warm-up. ZigzagBars: bars one
// tick apart, alternately up and down, so that every merged bar is a
// fractal and the distance rule alone picks the endpoints. NoisyZigzagBars:
// the same turn at every bar, by a few ticks of random size on a drifting
// level, so that the endpoints are picked by reach and distance alike.
BarSeries EqualRunBars(int32_t count, uint64_t seed);
BarSeries ZigzagBars(int32_t count, uint64_t seed);
BarSeries NoisyZigzagBars(int32_t count, uint64_t seed);

// TrendBars: the random walk with a drift that turns every 500 bars, so
// that long runs of strokes climb or fall. FlatBars: every bar the same, so
// that function 1 marks the ends alone.
BarSeries TrendBars(int32_t count, uint64_t seed);
BarSeries FlatBars(int32_t count);

// Bars of one of the named series: walk, sample, equal, zigzag,
// noisy (the noisy zig-zag), trend, flat.
BarSeries NamedBars(const std::string& series, int32_t count, uint64_t seed);

// Whether NamedBars makes other bars of the series from another seed (walk,
// equal, trend, zigzag, noisy).
bool SeriesTakesSeed(const std::string& series);

// Share of bars whose high and low stand in an inclusion relation with the
// bar before them (equal highs or lows included), and share of bars with the
// same high or the same low as the bar before.
struct BarShape {
    double included;
    double equalHighOrLow;
};
BarShape ShapeOf(const BarSeries& bars);
