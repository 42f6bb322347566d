// A stream of the analysis library fed arbitrary bars, each forming bar
// shown first at the values of other bars of the input: after every append
// and every update its series and lists are the plug-in functions on the
// bars seen, and the as-of history of the bars as they ended replays to
// every prefix; the same bars appended in runs give the same results.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "segments/segments.h"
#include "strokes/strokes.h"
#include "strokeseg/analysis.h"
#include "support/fuzz_call.h"
#include "support/fuzz_series.h"

namespace {

// Every call compares whole prefixes: quadratic, so the series is cut.
constexpr size_t kMaxStreamBars = 400;

// Both vectors have one float per bar. The segments are computed from the strokes of the same
// object, never from prices directly.
struct Series {
    std::vector<float> strokes, segments;
};

// The reference result: both plug-in functions run from scratch on the given bars. The second
// takes the output of the first as its only input, so the order of the two calls is fixed. The
// three vectors must have equal lengths, since only the length of high is passed on.
Series Plugin(const std::vector<float>& high, const std::vector<float>& low,
              const std::vector<float>& third) {
    const auto n = static_cast<int32_t>(high.size());
    Series s{std::vector<float>(high.size()), std::vector<float>(high.size())};
    strokeseg::CalcStrokes(n, s.strokes.data(), high.data(), low.data(), third.data());
    strokeseg::CalcSegments(n, s.segments.data(), s.strokes.data(), nullptr, nullptr);
    return s;
}

// Compares bits, not values: 0.0f and -0.0f count as different, and a NaN equals a NaN of the same
// bits. The empty case is split off because data() of an empty vector may be null, which memcmp
// must not be given.
bool Same(const std::vector<float>& a, const std::vector<float>& b) {
    return a.size() == b.size() &&
           (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0);
}

// The series that a list of endpoints and extremes stands for.
Series FromItems(size_t n, const std::vector<strokeseg_point>& strokes,
                 const std::vector<strokeseg_point>& segments, float firstThird, float lastThird) {
    Series s{std::vector<float>(n, 0.0f), std::vector<float>(n, 0.0f)};
    for (const strokeseg_point& p : strokes) {
        // The first and last bar carry the third series, so an endpoint there is an error. With n
        // = 5 the bars 1 to 3 pass, and bar 4 fails because 4 + 1 >= 5.
        if (p.bar < 1 || static_cast<size_t>(p.bar) + 1 >= n)
            FuzzFailure("endpoint outside 1..t-1");
        s.strokes[static_cast<size_t>(p.bar)] = p.value;
    }
    // n must be at least 1, or n - 1 would wrap around. With a single bar both writes hit index 0
    // and the first third value stays; the callers pass the same value twice then.
    s.strokes[n - 1] = lastThird;
    s.strokes[0] = firstThird;
    for (const strokeseg_point& p : segments) {
        // Unlike stroke endpoints, extremes may lie on the first and the last bar too.
        if (p.bar < 0 || static_cast<size_t>(p.bar) >= n) FuzzFailure("extreme outside the bars");
        s.segments[static_cast<size_t>(p.bar)] = p.value;
    }
    // Up to here only the bars of the extremes are set. The plug-in's output is the whole line, so
    // the line has to be filled in before the two can be compared.
    strokeseg::FillSegmentLines(static_cast<int32_t>(n), s.segments.data());
    return s;
}

// With a count of 0 the pointer is not touched, so a null pointer for an empty list does no harm.
std::vector<strokeseg_point> Items(const strokeseg_point* points, int32_t count) {
    return count > 0 ? std::vector<strokeseg_point>(points, points + count)
                     : std::vector<strokeseg_point>();
}

// Checks the two ways of reading a stream against one reference: the series it writes out, and the
// series rebuilt from its lists. The vectors must hold exactly the bars the stream has taken, at
// least one, as their length also sizes the output buffers.
void CheckStream(const strokeseg_stream* stream, const std::vector<float>& high,
                 const std::vector<float>& low, const std::vector<float>& third) {
    const size_t n = high.size();
    const Series expected = Plugin(high, low, third);
    Series actual{std::vector<float>(n), std::vector<float>(n)};
    if (strokeseg_stream_series(stream, actual.strokes.data(), actual.segments.data()) !=
            STROKESEG_OK ||
        !Same(actual.strokes, expected.strokes) || !Same(actual.segments, expected.segments)) {
        FuzzFailure("stream series differ from the plug-in after bar " + std::to_string(n - 1));
    }
    const Series listed = FromItems(n,
                                    Items(strokeseg_stream_points(stream, STROKESEG_STROKE),
                                          strokeseg_stream_count(stream, STROKESEG_STROKE)),
                                    Items(strokeseg_stream_points(stream, STROKESEG_SEGMENT),
                                          strokeseg_stream_count(stream, STROKESEG_SEGMENT)),
                                    third[0], third[n - 1]);
    if (!Same(listed.strokes, expected.strokes) || !Same(listed.segments, expected.segments)) {
        FuzzFailure("stream lists differ from the plug-in after bar " + std::to_string(n - 1));
    }
}

// For every prefix, picks the rows alive at its last bar, rebuilds both series from them and
// compares these with a fresh plug-in run. One history built from all bars serves every prefix.
void CheckHistory(const std::vector<float>& high, const std::vector<float>& low,
                  const std::vector<float>& third) {
    strokeseg_history* history = nullptr;
    if (strokeseg_history_build(static_cast<int32_t>(high.size()), high.data(), low.data(),
                                third.data(), &history) != STROKESEG_OK) {
        FuzzFailure("history refused");
    }
    const strokeseg_row* rows = strokeseg_history_rows(history);
    const int32_t count = strokeseg_history_count(history);
    for (size_t t = 0; t < high.size(); ++t) {
        const auto at = static_cast<int32_t>(t);
        std::vector<strokeseg_point> strokes, segments;
        for (int32_t i = 0; i < count; ++i) {
            const strokeseg_row& r = rows[i];
            // A row counts from appearedAt up to, but not including, disappearedAt: one with 5 and
            // 8 is held at bars 5, 6 and 7. With -1 it is held to the end.
            if (r.appearedAt > at || (r.disappearedAt != -1 && r.disappearedAt <= at)) continue;
            (r.level == STROKESEG_STROKE ? strokes : segments)
                .push_back(strokeseg_point{r.bar, r.kind, r.value, 0});
        }
        const size_t n = t + 1;
        const Series expected =
            Plugin(std::vector<float>(high.begin(), high.begin() + static_cast<ptrdiff_t>(n)),
                   std::vector<float>(low.begin(), low.begin() + static_cast<ptrdiff_t>(n)),
                   std::vector<float>(third.begin(), third.begin() + static_cast<ptrdiff_t>(n)));
        const Series replayed = FromItems(n, strokes, segments, third[0], third[t]);
        if (!Same(replayed.strokes, expected.strokes) ||
            !Same(replayed.segments, expected.segments)) {
            strokeseg_history_free(history);
            FuzzFailure("history replayed to bar " + std::to_string(t) + " differs");
        }
    }
    // Freed only after the loop, since rows points into the history.
    strokeseg_history_free(history);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const BarSeries s = DecodeBars(data, size);
    const size_t n = s.high.size() < kMaxStreamBars ? s.high.size() : kMaxStreamBars;
    strokeseg_stream* stream = strokeseg_stream_new();
    if (stream == nullptr) FuzzFailure("no stream");
    std::vector<float> high, low, third;
    for (size_t j = 0; j < n; ++j) {
        // How many other values the forming bar shows before the next one.
        const unsigned updates = size > 0 ? data[(j + 2) % size] % 4u : 0u;
        // Round 0 appends the bar and rounds 1 to 3, as far as the input asks for them, replace
        // its values.
        for (unsigned k = 0; k <= updates; ++k) {
            // Replacement values come from another place in the input, often a later bar: with n =
            // 50, j = 10 and k = 2 the index is 72 % 50 = 22.
            const size_t from = k == 0 ? j : (j * 7 + k) % n;
            if (k == 0) {
                if (strokeseg_stream_append(stream, s.high[from], s.low[from], s.third[from]) !=
                    STROKESEG_OK) {
                    FuzzFailure("append refused");
                }
                // The three vectors mirror the stream bar for bar, so each accepted call is
                // repeated on them before the next check.
                high.push_back(s.high[from]);
                low.push_back(s.low[from]);
                third.push_back(s.third[from]);
            } else {
                if (strokeseg_stream_update_last(stream, s.high[from], s.low[from],
                                                 s.third[from]) != STROKESEG_OK) {
                    FuzzFailure("update refused");
                }
                // Only the newest values are kept. After the loop the vectors therefore hold each
                // bar as it ended, which the history and the runs below start from.
                high.back() = s.high[from];
                low.back() = s.low[from];
                third.back() = s.third[from];
            }
            // Read after most calls; the stream evaluates the calls it took
            // since the last read together.
            if (size == 0 || data[(j * 3 + k) % size] % 4u != 0 || j + 1 == n) {
                // A byte divisible by 4 skips the check and leaves several calls pending for the
                // next read. On the last bar every call is checked.
                CheckStream(stream, high, low, third);
            }
        }
    }
    strokeseg_stream_free(stream);
    CheckHistory(high, low, third);

    // The same bars as they ended, appended in runs of lengths the input
    // picks.
    strokeseg_stream* runs = strokeseg_stream_new();
    if (runs == nullptr) FuzzFailure("no stream");
    for (size_t j = 0, r = 0; j < n; ++r) {
        // A run has 1 to 64 bars, cut to what is left: a byte of 130 gives 1 + 130 % 64 = 3. It is
        // never 0, so the loop always advances. Empty input takes all bars in one run.
        const size_t run = std::min(n - j, size > 0 ? 1 + data[(r + 5) % size] % 64u : n);
        if (strokeseg_stream_append_bars(runs, static_cast<int32_t>(run), &high[j], &low[j],
                                         &third[j], nullptr) != STROKESEG_OK) {
            FuzzFailure("bars refused");
        }
        j += run;
        const auto seen = static_cast<ptrdiff_t>(j);
        // j has already moved past the run, so the prefix covers all bars appended so far.
        CheckStream(runs, std::vector<float>(high.begin(), high.begin() + seen),
                    std::vector<float>(low.begin(), low.begin() + seen),
                    std::vector<float>(third.begin(), third.begin() + seen));
    }
    strokeseg_stream_free(runs);
    return 0;
}
