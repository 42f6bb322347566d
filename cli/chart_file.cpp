/*
 * Turns the analysis of a whole history into what one chart draws, and that into SVG or HTML text.
 * ChartInputFor settles which tail of the bars is shown; from then on first, the history index of
 * the chart's bar 0, governs the rest: series are cut at it, points before it are dropped, zones
 * are clamped to it and bar numbers are made relative to it. RenderChartFor checks the file name,
 * builds that input and picks the renderer; writing the text to a file is left to the caller.
 */
#include "chart_file.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <limits>
#include <utility>

#include "chart.h"
#include "result_formats.h"

namespace strokeseg::cli {

namespace {

// Days from 1970-01-01 to a YYYYMMDD date (proleptic Gregorian calendar).
int64_t DaysSinceEpoch(int32_t yyyymmdd) {
    int64_t year = yyyymmdd / 10000;
    const int64_t month = yyyymmdd / 100 % 100;
    const int64_t day = yyyymmdd % 100;
    // Years are counted from March, which puts the leap day at the very end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 719468 is the number of 1970-01-01 in this count. For 19700101 year becomes 1969, era 4,
    // yearOfEra 369, dayOfYear 306 and dayOfEra 135080, and 4 * 146097 + 135080 - 719468 is 0.
    return era * 146097 + dayOfEra - 719468;
}

std::string Thousands(int64_t value) {
    std::string digits = std::to_string(value);
    // Works from the right, so that an insertion does not move the places still to come: 1234567
    // becomes 1234,567 and then 1,234,567.
    for (auto at = static_cast<int64_t>(digits.size()) - 3; at > 0; at -= 3) {
        digits.insert(static_cast<size_t>(at), ",");
    }
    return digits;
}

// The extreme as a point of a chart whose bar 0 is the history's bar first.
chart::ChartPoint PointOf(const Extreme& extreme, size_t first) {
    // extreme.bar must not be below first: the subtraction is unsigned and would wrap. Both
    // callers test this beforehand.
    return {static_cast<int32_t>(static_cast<size_t>(extreme.bar) - first),
            extreme.kind == ExtremeKind::Top ? chart::PointKind::Top : chart::PointKind::Bottom,
            extreme.value, extreme.provisional};
}

void AddPoints(const std::vector<Extreme>& extremes, size_t first, size_t end,
               std::vector<chart::ChartPoint>* points) {
    for (const Extreme& extreme : extremes) {
        const auto bar = static_cast<size_t>(extreme.bar);
        if (bar >= first && bar < end) points->push_back(PointOf(extreme, first));
    }
}

}  // namespace

strokeseg::chart::ChartInput ChartInputFor(const ChartRequest& request, const std::string& title,
                                           const readers::PriceHistory& history,
                                           const Analysis& analysis, std::string* warning) {
    const size_t bars = readers::BarCount(history);
    size_t shown = bars;
    // A request of 0 takes neither branch and shows all bars. With 300000 bars and no request,
    // shown is 250000 and first becomes 50000.
    if (request.last > 0) {
        shown = std::min(bars, static_cast<size_t>(request.last));
    } else if (request.last < 0 && bars > static_cast<size_t>(kChartBarLimit)) {
        shown = static_cast<size_t>(kChartBarLimit);
        *warning = request.path + ": " + Thousands(static_cast<int64_t>(bars)) +
                   " bars are more than a chart opens quickly; it shows the last " +
                   Thousands(kChartBarLimit) + " (--last N for another number, --last 0 for all)";
    }
    const size_t first = bars - shown;

    chart::ChartInput input;
    input.title = title;
    input.intraday = history.intraday;
    // A volume column of zeros (as index files have) is no volume to show.
    input.hasVolume = std::any_of(history.volume.begin(), history.volume.end(),
                                  [](float volume) { return volume > 0.0f; });
    input.colours = request.greenUp ? chart::CandleColours::GreenUp : chart::CandleColours::RedUp;
    if (first > 0) {
        input.note = "the last " + Thousands(static_cast<int64_t>(shown)) + " of " +
                     Thousands(static_cast<int64_t>(bars)) + " bars";
    }
    input.bars.reserve(shown);
    // Without a close column the chart draws each bar as its high-low line.
    const float noClose = std::numeric_limits<float>::quiet_NaN();
    for (size_t b = first; b < bars; ++b) {
        chart::ChartBar bar{BarLabel(history, b), history.open[b], history.high[b], history.low[b],
                            readers::HasClose(history) ? history.close[b] : noClose};
        if (input.hasVolume) bar.volume = history.volume[b];
        // Minutes since the start of 1970-01-01: minute 570 of 2 January 1970 gives 1 * 1440 + 570
        // = 2010. The minute column is read only for an intraday history.
        bar.minute =
            DaysSinceEpoch(history.date[b]) * 1440 + (history.intraday ? history.minute[b] : 0);
        input.bars.push_back(std::move(bar));
    }
    for (const auto& [series, into] : {std::pair{&analysis.strokes, &input.strokes},
                                       std::pair{&analysis.segments, &input.segments}}) {
        // A series no longer than first has nothing in the range shown and stays empty; the test
        // also keeps begin() + first within the series.
        if (series->size() > first)
            into->assign(series->begin() + static_cast<std::ptrdiff_t>(first), series->end());
    }
    AddPoints(analysis.strokeEndpoints, first, bars, &input.strokeEndpoints);
    AddPoints(analysis.segmentExtremes, first, bars, &input.segmentExtremes);
    for (const strokeseg_zone& zone : analysis.zones) {
        // A zone that ended before the first bar shown is left out; one that
        // began before it starts at that bar.
        const auto lastBar = static_cast<size_t>(zone.lastBar);
        // A zone that has not ended is kept even when its last bar lies before first. With first
        // at 100, a zone over bars 80 to 120 becomes 0 to 20, and an open one over 60 to 90
        // shrinks to bar 0.
        if (zone.ended && lastBar < first) continue;
        const auto shift = [first](int32_t bar) {
            return static_cast<int32_t>(std::max(static_cast<size_t>(bar), first) - first);
        };
        input.zones.push_back(chart::ChartZone{
            zone.level == STROKESEG_STROKE ? chart::Level::Stroke : chart::Level::Segment,
            shift(zone.firstBar), shift(zone.lastBar), zone.zd, zone.zg, zone.ended != 0,
            zone.provisional != 0});
    }
    // Only the chart shows the extreme that function 2 holds back at the end.
    Extreme held{};
    // Worked out from the strokes of the whole history, not of the part shown, so that the cut
    // does not change which extreme is held.
    if (HeldSegmentExtreme(analysis.strokes, &held) && static_cast<size_t>(held.bar) >= first) {
        input.heldSegmentExtreme = PointOf(held, first);
    }
    return input;
}

bool ChartNameIsPage(const std::string& path, bool* page, std::string* error) {
    std::string extension = std::filesystem::path(path).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    *page = extension == ".html" || extension == ".htm";
    if (*page || extension == ".svg") return true;
    *error = path + ": a chart is written as .svg, .html or .htm";
    return false;
}

bool RenderChartFor(const ChartRequest& request, const std::string& title,
                    const readers::PriceHistory& history, const Analysis& analysis,
                    std::string* content, std::string* warning, std::string* error) {
    bool page = false;
    // The name is checked before the input is built, so a wrong extension costs no work and leaves
    // *content and *warning as they were.
    if (!ChartNameIsPage(request.path, &page, error)) return false;
    const chart::ChartInput input = ChartInputFor(request, title, history, analysis, warning);
    *content = page ? chart::RenderChartHtml(input) : chart::RenderChartSvg(input);
    return true;
}

}  // namespace strokeseg::cli
