// Random series built to hit the rules' edges: prices on a coarse grid (so
// equal highs and lows and inside bars are common), occasional NaN,
// infinities, zeros, negatives and denormals, and lengths from 1 bar up.
// Plain code with no test framework, so that the Windows test host draws the
// same series.
#pragma once

#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

struct RandomPriceBars {
    std::vector<float> high, low, third;
};

// The random-series runs: their seed, rounds and longest series.
inline constexpr uint32_t kRandomSeriesSeed = 20261222;
inline constexpr int kRandomSeriesRounds = 20000;
inline constexpr size_t kRandomSeriesMaxLength = 300;

// The length of the next round's series, 1 to kRandomSeriesMaxLength.
size_t RandomLength(std::mt19937& rng);

// length bars; specials mixes special floats into the high, low and third
// series.
RandomPriceBars MakeRandomBars(std::mt19937& rng, size_t length, bool specials);

// length bars made of pieces that defeat a guess about the state a few
// dozen bars back: runs of equal bars and long trends (a merged bar or a
// stroke longer than that), zig-zags of the smallest amplitude (a fractal at
// every merged bar), and stretches of the random grid walk.
RandomPriceBars MakeAdversarialBars(std::mt19937& rng, size_t length);

// Sparse marks with their own specials, not shaped like function 1's output.
std::vector<float> MakeRandomMarks(std::mt19937& rng, size_t length);
