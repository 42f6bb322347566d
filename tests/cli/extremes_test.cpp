// The tool's lists of stroke endpoints and segment extremes, checked against
// the core's own stages, which see the extremes before the line fill hides
// them.
#include "extremes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "price_analysis.h"
#include "price_file.h"
#include "segments/segments.h"
#include "strokes/strokes.h"

using namespace strokeseg::readers;
using namespace strokeseg::cli;

namespace {

uint32_t Bits(float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

PriceHistory HighLow(const std::vector<float>& high, const std::vector<float>& low) {
    PriceHistory h;
    h.high = high;
    h.low = low;
    h.date.assign(high.size(), 20210101);
    return h;
}

// Random walks in whole units, then in cents. Coarse prices bring equal
// highs and lows, inclusions, short segments and endpoints that lie exactly
// on a segment's line; with cents a segment's line need not turn at every
// extreme.
std::vector<PriceHistory> RandomWalks() {
    std::vector<PriceHistory> walks;
    std::mt19937 random(20240611);
    for (int w = 0; w < 5000; ++w) {
        const int unit = w < 4000 ? 100 : 1;
        const int bars = 20 + static_cast<int>(random() % 400);
        std::vector<float> high, low;
        int level = 10000;
        for (int b = 0; b < bars; ++b) {
            level += static_cast<int>(random() % 201) - 100;
            if (level < 100) level = 100;
            const int range = static_cast<int>(random() % 60);
            const float scale = unit == 1 ? 100.0f : 1.0f;
            high.push_back(static_cast<float>((level + range) / unit) / scale);
            low.push_back(static_cast<float>(level / unit) / scale);
        }
        walks.push_back(HighLow(high, low));
    }
    return walks;
}

void CheckAgainstCore(const PriceHistory& h) {
    const auto n = static_cast<int32_t>(h.high.size());
    std::vector<float> strokes(h.high.size()), segments(h.high.size());
    std::vector<float> third(h.high.size(), 50.0f);
    strokeseg::CalcStrokes(n, strokes.data(), h.high.data(), h.low.data(), third.data());
    strokeseg::CalcSegments(n, segments.data(), strokes.data(), nullptr, nullptr);

    // The written extremes before the fill, and the kinds of the fractals.
    std::vector<strokeseg::StrokeRecord> table(h.high.size());
    std::vector<float> written(h.high.size(), 0.0f);
    strokeseg::MarkSegmentEndpoints(
        table.data(), strokeseg::BuildStrokeTable(n, strokes.data(), table.data()), written.data());

    Analysis analysis;
    std::string error;
    ASSERT_TRUE(ListResult(h, third.data(), &analysis, &error)) << error;
    const std::vector<Extreme>& endpoints = analysis.strokeEndpoints;
    const std::vector<Extreme>& extremes = analysis.segmentExtremes;
    // The series come from the analysis library when none are given: the
    // core's, bit for bit.
    ASSERT_EQ(analysis.strokes.size(), strokes.size());
    for (size_t b = 0; b < strokes.size(); ++b) {
        ASSERT_EQ(Bits(analysis.strokes[b]), Bits(strokes[b])) << "stroke series at " << b;
        ASSERT_EQ(Bits(analysis.segments[b]), Bits(segments[b])) << "segment series at " << b;
    }

    std::vector<int32_t> endpointBars, expectedEndpointBars;
    for (int32_t b = 1; b + 1 < n; ++b) {
        if (strokes[static_cast<size_t>(b)] > 0.0f) expectedEndpointBars.push_back(b);
    }
    for (size_t i = 0; i < endpoints.size(); ++i) {
        endpointBars.push_back(endpoints[i].bar);
        if (i > 0) {
            ASSERT_NE(endpoints[i].kind, endpoints[i - 1].kind) << "endpoint " << i;
        }
    }
    EXPECT_EQ(endpointBars, expectedEndpointBars);

    std::vector<std::pair<int32_t, float>> found, expected;
    for (const Extreme& e : extremes) found.emplace_back(e.bar, e.value);
    for (int32_t b = 0; b < n; ++b) {
        if (written[static_cast<size_t>(b)] > 0.0f)
            expected.emplace_back(b, written[static_cast<size_t>(b)]);
    }
    EXPECT_EQ(found, expected);
    for (size_t i = 1; i < extremes.size(); ++i) EXPECT_NE(extremes[i].kind, extremes[i - 1].kind);

    // The extreme held back at the end is a mark past the last written
    // extreme, of the other kind, which function 2 did not write.
    if (Extreme held{}; HeldSegmentExtreme(analysis.strokes, &held)) {
        const auto bar = static_cast<size_t>(held.bar);
        ASSERT_LT(bar, strokes.size());
        EXPECT_EQ(held.value, strokes[bar]);
        EXPECT_EQ(written[bar], 0.0f);
        EXPECT_TRUE(held.provisional);
        if (!extremes.empty()) {
            EXPECT_GT(held.bar, extremes.back().bar);
            EXPECT_NE(held.kind, extremes.back().kind);
        }
    }
}

TEST(Extremes, MatchTheCoreOnTheSampleHistories) {
    for (const char* name :
         {"goog_daily_2004-08-19_2008-10-14.csv", "msft_daily_2000-09-27_2001-09-27.csv",
          "msft_daily_2003-06-19_2003-09-19.csv", "vix_daily_2009-06-01_2009-07-31.csv"}) {
        SCOPED_TRACE(name);
        const PriceRead read = LoadPriceFile(std::string(STROKESEG_DATA_DIR) + "/" + name, "", 100);
        ASSERT_TRUE(ReadOk(read)) << read.error;
        CheckAgainstCore(read.history);
    }
}

TEST(Extremes, MatchTheCoreOnRandomWalks) {
    const std::vector<PriceHistory> walks = RandomWalks();
    for (size_t w = 0; w < walks.size(); ++w) {
        SCOPED_TRACE("walk " + std::to_string(w));
        CheckAgainstCore(walks[w]);
        if (HasFailure()) break;
    }
}

// A lone endpoint on a bar whose high equals its low: the output series
// cannot tell its kind, the lists know it.
TEST(Extremes, KindOfALoneEndpointOnAFlatBarComesFromTheComputation) {
    struct Case {
        std::vector<float> high, low;
        ExtremeKind kind;
    };
    const Case cases[] = {
        {{11.5f, 12, 11.5f, 9, 8, 8.5f, 9.5f}, {10, 12, 10, 8, 7, 7.5f, 8.5f}, ExtremeKind::Top},
        {{10, 8, 10, 11, 12, 13, 14}, {8.5f, 8, 8.5f, 9, 10, 11, 12}, ExtremeKind::Bottom},
    };
    for (const Case& c : cases) {
        const PriceHistory h = HighLow(c.high, c.low);
        const std::vector<float> third(h.high.size(), 50.0f);
        Analysis analysis;
        std::string error;
        ASSERT_TRUE(ListResult(h, third.data(), &analysis, &error)) << error;
        const std::vector<Extreme>& endpoints = analysis.strokeEndpoints;
        ASSERT_EQ(endpoints.size(), 1u);
        EXPECT_EQ(endpoints[0].bar, 1);
        EXPECT_EQ(endpoints[0].kind, c.kind);
        EXPECT_TRUE(endpoints[0].provisional) << "the last endpoint can still move";
    }
}

}  // namespace
