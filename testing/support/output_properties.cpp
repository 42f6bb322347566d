#include "output_properties.h"

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "common/series.h"
#include "strokes/strokes.h"

namespace {

uint32_t Bits(float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

bool SameBits(float a, float b) { return Bits(a) == Bits(b); }

std::string Num(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", value);
    return text;
}

std::string Bar(int64_t bar) { return "bar " + std::to_string(bar); }

bool AnyNaN(const strokeseg::MergedBar& r) { return std::isnan(r.high) || std::isnan(r.low); }

// The merged bars cover every bar once, in order; the first keeps bar 0's
// values; every value comes from a bar of its run, a bar with NaN stays
// alone; neighbours of ordinary numbers lie strictly above or below each
// other, and a bar above (below) its neighbour holds the highest (lowest)
// high and low of its run.
std::string MergeViolation(int32_t dataLen, const float* high, const float* low,
                           const std::vector<strokeseg::MergedBar>& merged, int32_t count) {
    if (count < 1 || count > dataLen) {
        return "merged count " + std::to_string(count) + " outside 1.." + std::to_string(dataLen);
    }
    if (merged[static_cast<size_t>(count - 1)].lastBar != dataLen - 1) {
        return "the last merged bar does not end at the last bar";
    }
    if (!SameBits(merged[0].high, high[0]) || !SameBits(merged[0].low, low[0])) {
        return "merged bar 0 does not hold the high and the low of bar 0";
    }
    for (int32_t k = 0; k < count; ++k) {
        const strokeseg::MergedBar& r = merged[static_cast<size_t>(k)];
        const std::string name = "merged bar " + std::to_string(k);
        const int32_t start = k == 0 ? 0 : merged[static_cast<size_t>(k - 1)].lastBar + 1;
        if (r.firstBar != start || r.lastBar < r.firstBar) {
            return name + " runs from " + Bar(r.firstBar) + " to " + Bar(r.lastBar) +
                   ", expected a run from " + Bar(start);
        }
        bool highFound = false, lowFound = false, nan = false;
        for (int32_t j = r.firstBar; j <= r.lastBar; ++j) {
            highFound = highFound || SameBits(high[j], r.high);
            lowFound = lowFound || SameBits(low[j], r.low);
            nan = nan || std::isnan(high[j]) || std::isnan(low[j]);
        }
        if (!highFound || !lowFound) return name + " holds a value of no bar of its run";
        if (nan && r.firstBar != r.lastBar) return name + " merged a bar with NaN";

        if (k == 0) continue;
        const strokeseg::MergedBar& p = merged[static_cast<size_t>(k - 1)];
        if (AnyNaN(r) || AnyNaN(p)) continue;
        const bool above = r.high > p.high && r.low > p.low;
        const bool below = r.high < p.high && r.low < p.low;
        if (!above && !below) return name + " stands in an inclusion relation with the one before";
        for (int32_t j = r.firstBar; j <= r.lastBar; ++j) {
            const bool beyond =
                above ? high[j] > r.high || low[j] > r.low : high[j] < r.high || low[j] < r.low;
            if (beyond) return name + " misses the extreme of " + Bar(j) + " in its run";
        }
    }
    return "";
}

strokeseg::FractalKind FractalOf(const strokeseg::MergedBar& l, const strokeseg::MergedBar& m,
                                 const strokeseg::MergedBar& r) {
    if (m.high > r.high && m.low > r.low && m.high > l.high && m.low > l.low)
        return strokeseg::FractalTop;
    if (r.high > m.high && r.low > m.low && l.high > m.high && l.low > m.low)
        return strokeseg::FractalBottom;
    return strokeseg::FractalNone;
}

struct Endpoint {
    int32_t bar;
    int32_t merged;  // index of the middle merged bar of its fractal
    strokeseg::FractalKind kind;
};

const char* KindName(strokeseg::FractalKind kind) {
    return kind == strokeseg::FractalTop ? "top" : "bottom";
}

}  // namespace

std::string StrokeViolation(int32_t dataLen, const float* out, const float* high, const float* low,
                            const float* third) {
    if (dataLen < 1) return "";
    if (!SameBits(out[dataLen - 1], third[dataLen - 1])) {
        return "the last bar holds " + Num(out[dataLen - 1]) + ", not the third series' " +
               Num(third[dataLen - 1]);
    }
    if (!SameBits(out[0], third[0])) {
        return "bar 0 holds " + Num(out[0]) + ", not the third series' " + Num(third[0]);
    }

    std::vector<strokeseg::MergedBar> merged(static_cast<size_t>(dataLen));
    const int32_t count = strokeseg::MergeInclusiveBars(dataLen, high, low, merged.data());
    const std::string mergeError = MergeViolation(dataLen, high, low, merged, count);
    if (!mergeError.empty()) return mergeError;

    auto rec = [&](int32_t k) -> const strokeseg::MergedBar& {
        return merged[static_cast<size_t>(k)];
    };
    auto kindAt = [&](int32_t o) {
        return o >= 1 && o <= count - 2 ? FractalOf(rec(o - 1), rec(o), rec(o + 1))
                                        : strokeseg::FractalNone;
    };
    auto valueAt = [&](int32_t o, strokeseg::FractalKind kind) {
        return kind == strokeseg::FractalTop ? rec(o).high : rec(o).low;
    };
    auto farEnough = [&](int32_t from, int32_t to) {
        const int32_t d = to - from;
        return d >= 4 || (d == 3 && rec(to).lastBar - rec(from).firstBar >= 4);
    };

    // A fractal whose value is +0 leaves no trace in out, so the checks that
    // need every endpoint are skipped where such a fractal could hide one.
    std::vector<int32_t> zeroFractals;
    bool anyFractal = false;
    std::vector<int32_t> endingAt(static_cast<size_t>(dataLen), -1);
    for (int32_t k = 0; k < count; ++k) {
        endingAt[static_cast<size_t>(rec(k).lastBar)] = k;
        const strokeseg::FractalKind kind = kindAt(k);
        if (kind == strokeseg::FractalNone) continue;
        anyFractal = true;
        if (Bits(valueAt(k, kind)) == 0) zeroFractals.push_back(k);
    }
    auto zeroFractalBetween = [&](int32_t from, int32_t to) {
        for (int32_t z : zeroFractals) {
            if (z > from && z < to) return true;
        }
        return false;
    };

    std::vector<Endpoint> ends;
    for (int32_t b = 1; b < dataLen - 1; ++b) {
        if (Bits(out[b]) == 0) continue;
        const int32_t o = endingAt[static_cast<size_t>(b)];
        const strokeseg::FractalKind kind = o < 0 ? strokeseg::FractalNone : kindAt(o);
        if (kind == strokeseg::FractalNone) {
            return Bar(b) + " holds " + Num(out[b]) +
                   " but is not the last bar of a top or bottom merged bar";
        }
        if (!SameBits(out[b], valueAt(o, kind))) {
            return "the " + std::string(KindName(kind)) + " at " + Bar(b) + " holds " +
                   Num(out[b]) + ", not its merged bar's " + Num(valueAt(o, kind));
        }
        ends.push_back({b, o, kind});
    }

    for (size_t i = 1; i < ends.size(); ++i) {
        const Endpoint& a = ends[i - 1];
        const Endpoint& e = ends[i];
        if (zeroFractalBetween(a.merged, e.merged)) continue;
        const std::string pair = " at " + Bar(a.bar) + " and " + Bar(e.bar);
        if (a.kind == e.kind)
            return std::string("two ") + KindName(e.kind) + "s follow each other" + pair;
        if (!farEnough(a.merged, e.merged)) {
            return "endpoints" + pair + " are too close: merged distance " +
                   std::to_string(e.merged - a.merged);
        }
    }

    // Nothing after the last endpoint could have moved it or followed it.
    if (ends.empty()) {
        if (anyFractal && zeroFractals.empty()) return "there are fractals but no endpoint";
        return "";
    }
    const Endpoint& last = ends.back();
    if (zeroFractalBetween(last.merged, count)) return "";
    for (int32_t o = last.merged + 1; o <= count - 2; ++o) {
        const strokeseg::FractalKind kind = kindAt(o);
        if (kind == strokeseg::FractalNone) continue;
        const std::string where = "the " + std::string(KindName(kind)) + " ending at " +
                                  Bar(rec(o).lastBar) + " after the last endpoint at " +
                                  Bar(last.bar);
        if (kind == last.kind) {
            const bool reaches = kind == strokeseg::FractalTop
                                     ? rec(o).high >= rec(last.merged).high
                                     : rec(last.merged).low >= rec(o).low;
            if (reaches) return where + " reaches as far and was not moved to";
        } else if (farEnough(last.merged, o)) {
            return where + " is far enough and was not marked";
        }
    }
    return "";
}

std::string SegmentViolation(int32_t dataLen, const float* out, const float* marks) {
    if (dataLen < 1) return "";
    std::vector<int32_t> markIndex(static_cast<size_t>(dataLen), -1);
    int32_t markCount = 0;
    for (int32_t k = 0; k < dataLen; ++k) {
        if (strokeseg::IsMark(marks[k])) markIndex[static_cast<size_t>(k)] = markCount++;
    }
    // An endpoint is a mark with three marks on each side and keeps its value.
    auto endpointAt = [&](int32_t k) {
        const int32_t i = markIndex[static_cast<size_t>(k)];
        return i >= 3 && i <= markCount - 4 && SameBits(out[k], marks[k]);
    };

    int32_t first = -1, last = -1;
    for (int32_t k = 0; k < dataLen; ++k) {
        if (Bits(out[k]) == 0) continue;
        if (first < 0) first = k;
        last = k;
    }
    if (first < 0) return "";
    for (int32_t end : {first, last}) {
        if (!endpointAt(end)) {
            return Bar(end) + " holds " + Num(out[end]) +
                   " with only zeros on one side, but is no endpoint: mark value " +
                   Num(marks[end]);
        }
    }

    // The scan takes every mark with three marks on each side that keeps its
    // value as an endpoint. A line value may coincide with such a mark; the
    // scan then splits the line there, so every check below also holds for
    // the two parts of a split line. The line is drawn in 32-bit floats:
    // allow a few units in the last place of the largest value, and whole
    // denormal steps (a slope below the smallest normal float rounds to
    // multiples of the smallest denormal).
    std::vector<int32_t> ends;
    double magnitude = 0.0;
    for (int32_t k = first; k <= last; ++k) {
        if (endpointAt(k)) ends.push_back(k);
        if (std::isfinite(out[k])) magnitude = std::fmax(magnitude, std::fabs(out[k]));
    }
    const double slack = 2.0 * dataLen * std::numeric_limits<float>::denorm_min();
    const double tolerance = 8.0 * FLT_EPSILON * magnitude + slack;

    for (size_t i = 1; i < ends.size(); ++i) {
        const int32_t p = ends[i - 1], k = ends[i];
        const double left = out[p], right = out[k];
        // A line to an infinite endpoint has no finite values.
        if (std::isinf(left) || std::isinf(right)) continue;
        auto line = [&] {
            return " the line from " + Bar(p) + " (" + Num(left) + ") to " + Bar(k) + " (" +
                   Num(right) + ")";
        };
        const double rising = right >= left ? 1.0 : -1.0;
        for (int32_t m = p + 1; m < k; ++m) {
            const double value = out[m];
            const double expected = left + (right - left) * (m - p) / (k - p);
            if (!(value >= std::fmin(left, right) - slack &&
                  value <= std::fmax(left, right) + slack)) {
                return Bar(m) + " holds " + Num(value) + ", outside" + line();
            }
            if (!(rising * (value - out[m - 1]) >= -slack)) {
                return Bar(m) + " holds " + Num(value) + ": turns back on" + line();
            }
            if (!(std::fabs(value - expected) <= tolerance)) {
                return Bar(m) + " holds " + Num(value) + ", off" + line() + ", expected about " +
                       Num(expected);
            }
        }
    }

    // An extreme reaches at least as far as the strokes two before and two
    // after it. Checked where the endpoint is certain: the first, the last,
    // and every turning point of the polyline.
    std::vector<float> markValue;
    for (int32_t k = 0; k < dataLen; ++k) {
        if (strokeseg::IsMark(marks[k])) markValue.push_back(marks[k]);
    }
    auto markAt = [&](int32_t i) { return markValue[static_cast<size_t>(i)]; };
    auto strokeHigh = [&](int32_t i) { return std::fmax(markAt(i), markAt(i + 1)); };
    auto strokeLow = [&](int32_t i) { return std::fmin(markAt(i), markAt(i + 1)); };
    for (size_t i = 0; i < ends.size(); ++i) {
        const int32_t bar = ends[i];
        if (i > 0 && i + 1 < ends.size()) {
            const double in = out[bar] - out[ends[i - 1]];
            const double onward = out[ends[i + 1]] - out[bar];
            const bool turns = (in > slack && onward < -slack) || (in < -slack && onward > slack);
            if (!turns) continue;
        }
        const int32_t s = markIndex[static_cast<size_t>(bar)];
        const float value = markAt(s);
        const bool top = markAt(s + 1) <= value;
        const bool reaches = top ? value >= strokeHigh(s - 2) && value >= strokeHigh(s + 2)
                                 : value <= strokeLow(s - 2) && value <= strokeLow(s + 2);
        if (!reaches) {
            return std::string("the ") + (top ? "top" : "bottom") + " at " + Bar(bar) + " (" +
                   Num(value) + ") does not reach as far as the strokes two before and after it";
        }
    }
    return "";
}

int64_t FirstDifference(const float* a, const float* b, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (!SameBits(a[i], b[i])) return static_cast<int64_t>(i);
    }
    return -1;
}
