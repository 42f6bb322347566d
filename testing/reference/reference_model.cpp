/*
 * Computes both functions in separate, direct passes. ReferenceStrokes first folds the bars into
 * merged records, then looks for fractals among them and writes the accepted ones at original bar
 * positions. ReferenceSegments turns the marks into strokes, picks extremes among these, then
 * fills straight lines between the extremes it wrote. The two share no state.
 */
#include "reference_model.h"

#include <cstddef>

namespace {

// A run of original bars, both ends included, folded into one high and low.
struct Bar {
    int32_t firstBar, lastBar;
    float high, low;
};

// The move between two neighbouring marks. startBar is the bar of the first mark, so a down stroke
// starts at its high and an up stroke at its low.
struct Stroke {
    float low, high;
    bool down;
    int32_t startBar;
};

// Needs at least one bar, since it reads high[0] unchecked.
std::vector<Bar> MergeBars(const std::vector<float>& high, const std::vector<float>& low) {
    std::vector<Bar> merged = {{0, 0, high[0], low[0]}};
    int direction = 0;  // 0 none, 1 up, 2 down
    for (int32_t j = 1; j < static_cast<int32_t>(high.size()); ++j) {
        const float h = high[static_cast<size_t>(j)];
        const float l = low[static_cast<size_t>(j)];
        Bar& n = merged.back();
        // With a single record the direction stays 0, so a bar folded into it moves only lastBar:
        // 12/4 after 10/5 leaves 10/5.
        if (merged.size() > 1) {
            const Bar& p = merged[merged.size() - 2];
            direction = n.high >= p.high ? 1 : (p.low >= n.low ? 2 : 0);
        }
        // Equal values count as included. A NaN on either side fails both halves, so such a bar
        // starts its own record.
        const bool included = (h >= n.high && n.low >= l) || (n.high >= h && l >= n.low);
        if (!included) {
            merged.push_back({j, j, h, l});
            continue;
        }
        n.lastBar = j;
        // Up keeps the higher of both values, down the lower: going up, 12/10 and 13/9 give 13/10.
        if (direction == 1) {
            if (l > n.low) n.low = l;
            if (h > n.high) n.high = h;
        } else if (direction == 2) {
            if (l < n.low) n.low = l;
            if (h < n.high) n.high = h;
        }
    }
    return merged;
}

}  // namespace

std::vector<float> ReferenceStrokes(const std::vector<float>& high, const std::vector<float>& low,
                                    const std::vector<float>& third) {
    std::vector<float> out(high.size(), 0.0f);
    if (high.empty()) return out;
    const std::vector<Bar> m = MergeBars(high, low);
    int lastKind = 0;
    size_t lastMerged = 0;
    int32_t lastMarkBar = 0;
    for (size_t j = 2; j < m.size(); ++j) {
        const Bar &l = m[j - 2], &x = m[j - 1], &r = m[j];
        int kind = 0;
        if (x.high > r.high && x.low > r.low && x.high > l.high && x.low > l.low) {
            kind = 1;
        } else if (r.high > x.high && r.low > x.low && l.high > x.high && l.low > x.low) {
            kind = 2;
        }
        if (kind == 0) continue;
        const Bar& e = m[lastMerged];
        const size_t o = j - 1;
        bool accept = false;
        if (lastKind == 0) {
            accept = true;
        } else if (kind == lastKind) {
            // A tie moves the endpoint to the later fractal, and the old mark is cleared so that
            // kinds keep alternating.
            accept = kind == 1 ? x.high >= e.high : e.low >= x.low;
            if (accept) out[static_cast<size_t>(lastMarkBar)] = 0.0f;
        } else {
            const size_t d = o - lastMerged;
            // Three records apart also needs a span of four bars, counted from the first bar of
            // the old record: bars 1 to 4 fail, 1 to 5 pass.
            accept = d >= 4 || (d == 3 && x.lastBar - e.firstBar >= 4);
        }
        if (!accept) continue;
        lastKind = kind;
        lastMerged = o;
        lastMarkBar = x.lastBar;
        out[static_cast<size_t>(lastMarkBar)] = kind == 1 ? x.high : x.low;
    }
    // Overwrites no endpoint, because a fractal is never the first or last record.
    out.back() = third.back();
    out.front() = third.front();
    return out;
}

std::vector<float> ReferenceSegments(const std::vector<float>& marks) {
    std::vector<float> out(marks.size(), 0.0f);
    std::vector<Stroke> t;
    int32_t previous = -1;
    for (int32_t k = 0; k < static_cast<int32_t>(marks.size()); ++k) {
        const float b = marks[static_cast<size_t>(k)];
        // Written as a negation so that NaN is skipped along with zero and negatives.
        if (!(b > 0)) continue;
        if (previous >= 0) {
            const float a = marks[static_cast<size_t>(previous)];
            t.push_back(b > a ? Stroke{a, b, false, previous} : Stroke{b, a, true, previous});
        }
        previous = k;
    }
    // t holds the complete strokes: markCount - 1 of them.
    const int32_t markCount = static_cast<int32_t>(t.size()) + (previous >= 0 ? 1 : 0);
    int kind = 0;
    bool pending = false;
    int32_t bar = 0;
    float value = 0.0f;
    // The bounds keep s - 3 and s + 2 inside t, whose last index is markCount - 2. Seven marks
    // allow just s = 3.
    for (int32_t s = 3; s <= markCount - 4; ++s) {
        const Stroke& x = t[static_cast<size_t>(s)];
        const Stroke& back2 = t[static_cast<size_t>(s - 2)];
        const Stroke& back3 = t[static_cast<size_t>(s - 3)];
        const Stroke& ahead2 = t[static_cast<size_t>(s + 2)];
        const int candidate = x.down ? 1 : 2;
        const float v = x.down ? x.high : x.low;
        const bool passes = x.down ? (x.high >= back2.high && x.high >= ahead2.high)
                                   : (x.low <= back2.low && x.low <= ahead2.low);
        if (!passes) continue;
        if (candidate == kind) {
            if (!(candidate == 1 ? v > value : v < value)) continue;
            out[static_cast<size_t>(bar)] = 0.0f;
        } else if (pending) {
            // An extreme of the other kind confirms the held one; one still held when the loop
            // ends is never written.
            out[static_cast<size_t>(bar)] = value;
            pending = false;
        }
        kind = candidate;
        bar = x.startBar;
        value = v;
        const bool overlap = x.down ? back3.high >= x.low : x.high >= back3.low;
        pending = !overlap;
        if (overlap) out[static_cast<size_t>(bar)] = v;
    }
    int32_t p = -1;
    for (int32_t k = 0; k < static_cast<int32_t>(out.size()); ++k) {
        if (!(out[static_cast<size_t>(k)] > 0)) continue;
        if (p >= 0) {
            const float d = out[static_cast<size_t>(k)] - out[static_cast<size_t>(p)];
            const float w = static_cast<float>(k - p);
            for (int32_t m = p + 1; m < k; ++m) {
                // Dividing before multiplying fixes the rounding, which the exact expected values
                // depend on.
                const float q = d / w;
                const float f = static_cast<float>(m - p);
                const float product = q * f;
                out[static_cast<size_t>(m)] = product + out[static_cast<size_t>(p)];
            }
        }
        p = k;
    }
    return out;
}
