/*
 * Generates random test input for the calculation functions, with all randomness drawn from the
 * caller's generator. Equal generator states give equal series within one standard library, so
 * adding, removing or reordering a draw changes everything that follows it. Prices move in steps
 * of a quarter, which float holds exactly, so equal highs and lows are common and compare as truly
 * equal.
 */
#include "support/random_series.h"

#include <limits>

namespace {

float SpecialValue(std::mt19937& rng) {
    const float values[] = {std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(),
                            -std::numeric_limits<float>::infinity(),
                            0.0f,
                            -0.0f,
                            -3.0f,
                            std::numeric_limits<float>::denorm_min(),
                            std::numeric_limits<float>::max()};
    // The upper bound 7 is the last index of the table and must change along with it.
    return values[std::uniform_int_distribution<size_t>(0, 7)(rng)];
}

}  // namespace

size_t RandomLength(std::mt19937& rng) {
    return std::uniform_int_distribution<size_t>(1, kRandomSeriesMaxLength)(rng);
}

RandomPriceBars MakeRandomBars(std::mt19937& rng, size_t length, bool specials) {
    RandomPriceBars bars;
    std::uniform_int_distribution<int> step(-3, 3), width(0, 4), chance(0, 99);
    int level = 100;
    for (size_t i = 0; i < length; ++i) {
        level += step(rng);
        float high = static_cast<float>(level) * 0.25f;
        float low = high - static_cast<float>(width(rng)) * 0.25f;
        // With specials off, the short-circuit skips the draw as well, so the flag also changes
        // the later random numbers.
        if (specials && chance(rng) < 3) high = SpecialValue(rng);
        if (specials && chance(rng) < 3) low = SpecialValue(rng);
        bars.high.push_back(high);
        bars.low.push_back(low);
        // The third series gets special values in about 5 percent of bars even with specials off;
        // otherwise it repeats high, which may itself be special.
        bars.third.push_back(chance(rng) < 5 ? SpecialValue(rng) : high);
    }
    return bars;
}

RandomPriceBars MakeAdversarialBars(std::mt19937& rng, size_t length) {
    RandomPriceBars bars;
    std::uniform_int_distribution<int> kind(0, 3), pieceLength(20, 400), step(-3, 3), width(0, 4);
    int level = 400;  // in quarters
    auto push = [&bars](int highQuarters, int lowQuarters) {
        bars.high.push_back(static_cast<float>(highQuarters) * 0.25f);
        bars.low.push_back(static_cast<float>(lowQuarters) * 0.25f);
        bars.third.push_back(bars.high.back());
    };
    while (bars.high.size() < length) {
        const int piece = pieceLength(rng);
        const int which = kind(rng);
        const int w = width(rng);
        // Shape and width stay fixed for a whole piece; the second condition cuts the last piece
        // so that the series has exactly length bars.
        for (int i = 0; i < piece && bars.high.size() < length; ++i) {
            switch (which) {
                case 0: push(level, level - w); break;                      // equal bars
                case 1: push(level + (i % 2), level + (i % 2) - 1); break;  // zig-zag
                case 2:
                    // The parity of w sets one direction for the whole piece: 0, 2 and 4 rise, 1
                    // and 3 fall.
                    level += w % 2 == 0 ? 1 : -1;
                    push(level, level - 2);
                    break;  // trend
                default:
                    level += step(rng);
                    push(level, level - width(rng));
                    break;
            }
        }
    }
    return bars;
}

std::vector<float> MakeRandomMarks(std::mt19937& rng, size_t length) {
    std::vector<float> marks(length, 0.0f);
    std::uniform_int_distribution<int> chance(0, 99), price(1, 12);
    for (float& mark : marks) {
        const int roll = chance(rng);
        // Rolls 0 to 39 give a whole price from 1 to 12, 40 to 42 a special value, and the
        // remaining 57 percent leave the bar at 0.
        if (roll < 40)
            mark = static_cast<float>(price(rng));
        else if (roll < 43)
            mark = SpecialValue(rng);
    }
    return marks;
}
