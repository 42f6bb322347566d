// The C++ header over the C API: its objects and its errors.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

#include "prefix_results.h"
#include "strokeseg/analysis.hpp"
#include "support/fuzz_series.h"
#include "zone_reference.h"

namespace {

// Takes one walk through the batch call, the bar-by-bar stream and the two histories, and ties
// them together: the series to the plug-in's, the zones to the reference, and the history rows
// still open to the batch lists.
TEST(CppHeader, StreamBatchAndHistoryAgree) {
    const BarSeries walk = RandomBars(5, 1500);
    std::vector<float> strokes, segments;
    const strokeseg::analysis::Lists lists =
        strokeseg::analysis::Analyze(walk.high, walk.low, walk.third, &strokes, &segments);
    // The second argument is the index of the last bar in the prefix, not a count, hence size - 1
    // for the whole walk.
    const SeriesPair expected = PluginOnPrefix(Bars{"walk", walk.high, walk.low, walk.third},
                                               static_cast<int32_t>(walk.high.size()) - 1);
    EXPECT_TRUE(SameSeries(strokes, expected.strokes));
    EXPECT_TRUE(SameSeries(segments, expected.segments));
    // The reference zones are built from the points the same call returned, so this checks the
    // zones against their own lists. The points themselves are covered by the series checks above.
    EXPECT_TRUE(SameZones(lists.strokeZones, ReferenceZones(lists.strokes, STROKESEG_STROKE)));
    EXPECT_TRUE(SameZones(lists.segmentZones, ReferenceZones(lists.segments, STROKESEG_SEGMENT)));

    strokeseg::analysis::Stream live;
    for (size_t j = 0; j < walk.high.size(); ++j)
        live.Append(walk.high[j], walk.low[j], walk.third[j]);
    std::vector<float> liveStrokes, liveSegments;
    live.Series(&liveStrokes, &liveSegments);
    EXPECT_TRUE(SameSeries(liveStrokes, expected.strokes));
    EXPECT_TRUE(SameSeries(liveSegments, expected.segments));
    EXPECT_EQ(live.Points(STROKESEG_STROKE).size(), lists.strokes.size());
    EXPECT_EQ(live.Points(STROKESEG_SEGMENT).size(), lists.segments.size());
    // The live zones are likewise judged against the stream's own points, of which only the number
    // was compared with the batch.
    EXPECT_TRUE(SameZones(live.Zones(STROKESEG_STROKE),
                          ReferenceZones(live.Points(STROKESEG_STROKE), STROKESEG_STROKE)));

    // A row with disappearedAt of -1 has not gone by the last bar, so the open rows must be as
    // many as the points in the final lists. Rows that came and went are left out of the count.
    size_t held = 0;
    for (const strokeseg_row& r : strokeseg::analysis::History(walk.high, walk.low, walk.third)) {
        held += r.disappearedAt == -1;
    }
    EXPECT_EQ(held, lists.strokes.size() + lists.segments.size());
    size_t heldZones = 0;
    for (const strokeseg_zone_row& r :
         strokeseg::analysis::ZoneHistory(walk.high, walk.low, walk.third)) {
        heldZones += r.disappearedAt == -1;
    }
    EXPECT_EQ(heldZones, lists.strokeZones.size() + lists.segmentZones.size());
    // Without this, two empty results would satisfy the equality above and the zone check would
    // prove nothing.
    EXPECT_GT(heldZones, 0u);
}

// Covers two refusals: an update on a stream that holds no bar, and columns of unequal length. The
// same update must pass once a bar has been appended.
TEST(CppHeader, RefusalsAreThrown) {
    strokeseg::analysis::Stream live;
    EXPECT_THROW(live.UpdateLast(1, 1, 1), std::invalid_argument);
    EXPECT_THROW(strokeseg::analysis::Analyze({1, 2}, {1}, {1, 2}), std::invalid_argument);
    live.Append(2, 1, 1);
    EXPECT_NO_THROW(live.UpdateLast(3, 1, 1));
    // After a single bar the line range is the pair -1, -1 rather than bar indices.
    EXPECT_EQ(live.LineRange(), std::make_pair(-1, -1));
}

// The same series as floats, as pointers and counts, and as doubles that
// round to those floats once (each float plus a part below half its last
// place, which the rounding drops): every form gives the float result.
TEST(CppHeader, PointersAndDoublesGiveTheResultOfTheFloats) {
    const BarSeries walk = RandomBars(9, 900);
    const size_t n = walk.high.size();
    std::vector<double> high(n), low(n), third(n);
    size_t altered = 0;
    for (size_t i = 0; i < n; ++i) {
        // The shift is under half the gap to the next float, even just below a power of two. Near
        // 100 the floats lie 2^-17 apart, half of which is about 3.8e-6, while 100 * 2^-26 is
        // about 1.5e-6. A double holds the product exactly, so only the later conversion to float
        // rounds. The asserts below confirm that it returns to the starting float.
        high[i] = static_cast<double>(walk.high[i]) * (1 + 0x1p-26);
        low[i] = static_cast<double>(walk.low[i]) * (1 - 0x1p-26);
        third[i] = static_cast<double>(walk.third[i]);
        ASSERT_EQ(static_cast<float>(high[i]), walk.high[i]);
        ASSERT_EQ(static_cast<float>(low[i]), walk.low[i]);
        // Counts the highs that really moved, as a price of 0 would stay 0. Were most unchanged,
        // the double forms would be fed plain floats and show nothing about rounding.
        altered += high[i] != static_cast<double>(walk.high[i]);
    }
    ASSERT_GT(altered, n / 2);  // the doubles are no floats
    namespace sa = strokeseg::analysis;
    std::vector<float> strokes, segments;
    const sa::Lists lists = sa::Analyze(walk.high, walk.low, walk.third, &strokes, &segments);
    // Compares in list order. Each value is wrapped in a series of one so that SameSeries decides
    // equality here as it does for the whole series.
    const auto samePoints = [](const std::vector<strokeseg_point>& a,
                               const std::vector<strokeseg_point>& b) {
        if (a.size() != b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i) {
            if (a[i].bar != b[i].bar || a[i].kind != b[i].kind ||
                a[i].provisional != b[i].provisional || !SameSeries({a[i].value}, {b[i].value})) {
                return false;
            }
        }
        return true;
    };
    const std::vector<strokeseg_row> rows = sa::History(walk.high, walk.low, walk.third);
    // Rows must agree in order on their bar and on when they appeared and disappeared, against the
    // rows of the float vectors captured by reference.
    const auto sameRows = [&](const std::vector<strokeseg_row>& other) {
        if (other.size() != rows.size()) return false;
        for (size_t i = 0; i < rows.size(); ++i) {
            if (other[i].bar != rows[i].bar || other[i].appearedAt != rows[i].appearedAt ||
                other[i].disappearedAt != rows[i].disappearedAt) {
                return false;
            }
        }
        return true;
    };
    const size_t zoneRows = sa::ZoneHistory(walk.high, walk.low, walk.third).size();
    // Makes sure the walk yields enough strokes for the comparisons below to mean something.
    ASSERT_GT(lists.strokes.size(), 20u);

    // One way of passing the bars, with its four entry points behind a common signature so that a
    // single loop can check them all. The lambdas capture the test's locals by reference, so a
    // Form must not outlive them.
    struct Form {
        const char* name;
        std::function<sa::Lists(std::vector<float>*, std::vector<float>*)> analyze;
        std::function<std::vector<strokeseg_row>()> history;
        std::function<size_t()> zoneHistory;
        std::function<void(sa::Stream*)> append;
    };
    // The float vectors are missing here because their results are the yardstick. The pointer
    // forms pass n separately, as a pointer carries no length.
    const Form forms[] = {
        {"float pointers",
         [&](auto* s, auto* g) {
             return sa::Analyze(walk.high.data(), walk.low.data(), walk.third.data(), n, s, g);
         },
         [&] { return sa::History(walk.high.data(), walk.low.data(), walk.third.data(), n); },
         [&] {
             return sa::ZoneHistory(walk.high.data(), walk.low.data(), walk.third.data(), n).size();
         },
         [&](sa::Stream* live) {
             live->AppendBars(walk.high.data(), walk.low.data(), walk.third.data(), n);
         }},
        {"double vectors", [&](auto* s, auto* g) { return sa::Analyze(high, low, third, s, g); },
         [&] { return sa::History(high, low, third); },
         [&] { return sa::ZoneHistory(high, low, third).size(); },
         [&](sa::Stream* live) { live->AppendBars(high, low, third); }},
        {"double pointers",
         [&](auto* s, auto* g) {
             return sa::Analyze(high.data(), low.data(), third.data(), n, s, g);
         },
         [&] { return sa::History(high.data(), low.data(), third.data(), n); },
         [&] { return sa::ZoneHistory(high.data(), low.data(), third.data(), n).size(); },
         [&](sa::Stream* live) { live->AppendBars(high.data(), low.data(), third.data(), n); }},
    };
    for (const Form& form : forms) {
        SCOPED_TRACE(form.name);
        std::vector<float> formStrokes, formSegments;
        const sa::Lists formLists = form.analyze(&formStrokes, &formSegments);
        EXPECT_TRUE(SameSeries(formStrokes, strokes));
        EXPECT_TRUE(SameSeries(formSegments, segments));
        EXPECT_TRUE(samePoints(formLists.strokes, lists.strokes));
        EXPECT_TRUE(samePoints(formLists.segments, lists.segments));
        EXPECT_TRUE(sameRows(form.history()));
        EXPECT_EQ(form.zoneHistory(), zoneRows);
        // A fresh stream for each form keeps the bars of one from running into the next. Only the
        // strokes are read back, with null passed for the segments that are not wanted.
        sa::Stream live;
        form.append(&live);
        std::vector<float> liveStrokes;
        live.Series(&liveStrokes, nullptr);
        EXPECT_TRUE(SameSeries(liveStrokes, strokes));
    }
    // A column one bar short must be refused for double vectors too, as it is for float vectors.
    const std::vector<double> shorter(n - 1, 1.0);
    EXPECT_THROW(sa::Analyze(high, shorter, third), std::invalid_argument);
}

// The texts are compared character by character, so a change of wording in the library has to be
// made here as well. The codes 4 and -1 check that numbers without a text of their own, above and
// below the named results, share one fallback.
TEST(CppHeader, ErrorTextNamesEveryResult) {
    const struct {
        int code;
        const char* text;
    } results[] = {
        {STROKESEG_OK, "no error"},
        {STROKESEG_NO_MEMORY, "the library could not get memory"},
        {STROKESEG_BAD_ARGUMENT,
         "argument refused: a null pointer, a count below 0 or more bars than a series holds"},
        {STROKESEG_NO_BAR, "no bar to update; append one first"},
        {4, "unknown result"},
        {-1, "unknown result"},
    };
    for (const auto& r : results) EXPECT_STREQ(strokeseg_error_text(r.code), r.text) << r.code;
    // The C++ header throws with the same text.
    try {
        // The temporary stream holds no bar, so the call must throw, and the line after it is
        // reached only if it did not. The expected message is the text for STROKESEG_NO_BAR with
        // "strokeseg: " in front.
        strokeseg::analysis::Stream().UpdateLast(1, 1, 1);
        ADD_FAILURE() << "no exception";
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "strokeseg: no bar to update; append one first");
    }
}

}  // namespace
