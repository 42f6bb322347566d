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
        zeros->assign(readers::BarCount(history), 0.0f);
        return zeros->data();
    }
    return readers::HasClose(history) ? history.close.data() : nullptr;
}

bool Analyse(const CalcLibrary& library, const readers::PriceHistory& history, ThirdSeries third,
             Analysis* analysis, std::string* error) {
    const size_t bars = readers::BarCount(history);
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

    const auto dataLen = static_cast<int32_t>(bars);
    analysis->strokes.assign(bars, 0.0f);
    analysis->segments.assign(bars, 0.0f);
    library.strokes(dataLen, analysis->strokes.data(), history.high.data(), history.low.data(),
                    thirdSeries);
    // Function 2 reads only its first input; the other two are passed as a
    // host would, as valid series.
    library.segments(dataLen, analysis->segments.data(), analysis->strokes.data(),
                     history.low.data(), thirdSeries);
    if (!ListExtremes(history, thirdSeries, &analysis->strokeEndpoints, &analysis->segmentExtremes,
                      error)) {
        return false;
    }
    Extreme held{};
    if (HeldSegmentExtreme(analysis->strokes, &held)) analysis->heldSegmentExtreme = held;
    return true;
}

}  // namespace strokeseg::cli
