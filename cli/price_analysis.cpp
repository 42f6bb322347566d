/*
 * Takes a price file to a finished analysis. ReadPricesAndThird loads the history and settles its
 * third series; Analyse then fills both series and the lists. With a named library its two
 * functions write the series and ListResult adds the lists, otherwise ListResult takes everything
 * from one strokeseg_analyze pass. The size of analysis->strokes is what tells ListResult which
 * case it is in.
 */
#include "price_analysis.h"

#include <cstdint>
#include <cstdio>
#include <limits>

#include "price_file.h"

namespace strokeseg::cli {

bool ReadPricesAndThird(const std::string& input, const std::string& format, int32_t priceScale,
                        const std::string& thirdWord, bool thirdAsked, readers::PriceRead* read,
                        ThirdSeries* third, std::string* error) {
    *read = LoadPriceFile(input, format, priceScale);
    // Printed before the result is tested, so that the reader's messages appear even when the read
    // failed.
    for (const std::string& message : read->messages) std::fprintf(stderr, "%s\n", message.c_str());
    if (!readers::ReadOk(*read)) {
        *error = read->error;
        return false;
    }
    std::string note;
    if (!ChooseThirdSeries(thirdWord, thirdAsked, *read, input, third, &note, error)) return false;
    if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
    return true;
}

const float* ThirdSeriesOf(const readers::PriceHistory& history, ThirdSeries third,
                           std::vector<float>* zeros) {
    if (third == ThirdSeries::Open) return history.open.data();
    if (third == ThirdSeries::Zero) {
        // The returned pointer leads into the caller's vector, which has to stay alive and
        // unchanged while the series is in use.
        zeros->assign(readers::BarCount(history), 0.0f);
        return zeros->data();
    }
    return readers::HasClose(history) ? history.close.data() : nullptr;
}

bool ListResult(const readers::PriceHistory& history, const float* third, Analysis* analysis,
                std::string* error) {
    const size_t bars = readers::BarCount(history);
    // A size other than the bar count means there are no series yet. With 500 bars and an empty
    // strokes, both vectors are sized and passed to be filled; with 500 values already there, null
    // is passed and they stay as they are.
    const bool series = analysis->strokes.size() != bars;
    if (series) {
        analysis->strokes.assign(bars, 0.0f);
        analysis->segments.assign(bars, 0.0f);
    }
    strokeseg_lists* lists = nullptr;
    if (strokeseg_analyze(static_cast<int32_t>(bars), history.high.data(), history.low.data(),
                          third, series ? analysis->strokes.data() : nullptr,
                          series ? analysis->segments.data() : nullptr, &lists) != STROKESEG_OK) {
        *error = "no memory for the lists of endpoints and extremes";
        return false;
    }
    analysis->strokeEndpoints = ExtremesOf(lists, STROKESEG_STROKE);
    analysis->segmentExtremes = ExtremesOf(lists, STROKESEG_SEGMENT);
    analysis->zones.clear();
    // Both levels are appended to one vector, strokes first, and copied before
    // strokeseg_lists_free ends the lists they are read from.
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const strokeseg_zone* zones = strokeseg_lists_zones(lists, level);
        analysis->zones.insert(analysis->zones.end(), zones,
                               zones + strokeseg_lists_zone_count(lists, level));
    }
    strokeseg_lists_free(lists);
    return true;
}

bool Analyse(const CalcLibrary& library, const readers::PriceHistory& history, ThirdSeries third,
             Analysis* analysis, std::string* error) {
    const size_t bars = readers::BarCount(history);
    // The calling frame counts bars in an int32_t, so this has to come before the casts here and
    // in ListResult.
    if (bars > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        *error = std::to_string(bars) + " bars are more than the calling frame can pass";
        return false;
    }
    std::vector<float> zeros;
    const float* thirdSeries = ThirdSeriesOf(history, third, &zeros);
    if (thirdSeries == nullptr) {
        *error = "the third series is close, but there is no close column";
        return false;
    }

    // Emptying the series makes ListResult fill them; an Analysis used again for a history of the
    // same length would otherwise keep its old values.
    if (!library.named) {
        // Both series come from the pass that lists the endpoints.
        analysis->strokes.clear();
        analysis->segments.clear();
        return ListResult(history, thirdSeries, analysis, error);
    }
    const auto dataLen = static_cast<int32_t>(bars);
    analysis->strokes.assign(bars, 0.0f);
    analysis->segments.assign(bars, 0.0f);
    // Function 1 has to run first, as its output is the first input of function 2.
    library.strokes(dataLen, analysis->strokes.data(), history.high.data(), history.low.data(),
                    thirdSeries);
    // Function 2 reads only its first input; the other two are passed as a
    // host would, as valid series.
    library.segments(dataLen, analysis->segments.data(), analysis->strokes.data(),
                     history.low.data(), thirdSeries);
    // The sizes now match, so the named library's series are kept. The lists still come from
    // strokeseg_analyze on the same prices, not from those series.
    return ListResult(history, thirdSeries, analysis, error);
}

}  // namespace strokeseg::cli
