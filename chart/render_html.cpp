#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "chart.h"
#include "chart_data.h"
#include "chart_layout.h"
#include "chart_style.h"
#include "chart_text.h"
#include "web_files.h"

namespace strokeseg::chart {

namespace {

// Times as the page's time axis needs them: rising strictly. The tool's
// readers reject files whose bars do not; other callers get each time that
// does not rise moved to one minute after the one before.
std::vector<int64_t> RisingMinutes(const ChartInput& input) {
    std::vector<int64_t> minutes;
    minutes.reserve(input.bars.size());
    for (const ChartBar& bar : input.bars) {
        minutes.push_back(minutes.empty() ? bar.minute : std::max(bar.minute, minutes.back() + 1));
    }
    return minutes;
}

std::string PriceColumn(const ChartInput& input, float ChartBar::*field, int decimals) {
    std::vector<int64_t> ticks;
    ticks.reserve(input.bars.size());
    for (const ChartBar& bar : input.bars) {
        ticks.push_back(IsDrawableBar(bar) ? TicksOf(bar.*field, decimals) : 0);
    }
    return DeltaColumn(ticks);
}

// Volumes as little-endian 32-bit floats (a volume can exceed what ticks of
// an int hold, and the pane needs no more than float precision).
std::string VolumeColumn(const ChartInput& input) {
    std::vector<uint8_t> bytes;
    bytes.reserve(input.bars.size() * 4);
    for (const ChartBar& bar : input.bars) {
        uint32_t bits = 0;
        std::memcpy(&bits, &bar.volume, sizeof bits);
        for (int shift = 0; shift < 32; shift += 8)
            bytes.push_back(static_cast<uint8_t>(bits >> shift));
    }
    return Base64(bytes.data(), bytes.size());
}

// The points that the page can draw: on a bar of the chart, with a drawable
// value, in rising bar order. Flags: t/b a top/bottom, T/B a provisional one.
std::string PointsObject(const std::vector<ChartPoint>& points, size_t barCount, int decimals) {
    std::vector<int64_t> bars, values;
    std::string flags;
    for (const ChartPoint& point : points) {
        if (point.bar < 0 || static_cast<size_t>(point.bar) >= barCount) continue;
        if (!bars.empty() && point.bar <= bars.back()) continue;
        const int64_t ticks = TicksOf(point.value, decimals);
        if (ticks == 0) continue;
        bars.push_back(point.bar);
        values.push_back(ticks);
        const bool top = point.kind == PointKind::Top;
        flags += point.provisional ? (top ? 'T' : 'B') : (top ? 't' : 'b');
    }
    return "{\"bar\":\"" + DeltaColumn(bars) + "\",\"value\":\"" + DeltaColumn(values) +
           "\",\"flags\":\"" + flags + "\"}";
}

// The zones that the page can draw: on the chart, with a band of drawable
// prices. Flags: one digit per zone, 1 a segment-level zone, plus 2 when it
// ended, plus 4 when provisional.
std::string ZonesObject(const std::vector<ChartZone>& zones, size_t barCount, int decimals) {
    std::vector<int64_t> first, last, zg, zd;
    std::string flags;
    for (const ChartZone& zone : zones) {
        const int64_t top = TicksOf(zone.zg, decimals), bottom = TicksOf(zone.zd, decimals);
        if (!IsDrawableZone(zone, barCount) || top == 0 || bottom == 0) continue;
        first.push_back(zone.firstBar);
        last.push_back(zone.lastBar);
        zg.push_back(top);
        zd.push_back(bottom);
        flags += static_cast<char>('0' + (zone.level == Level::Segment ? 1 : 0) +
                                   (zone.ended ? 2 : 0) + (zone.provisional ? 4 : 0));
    }
    return "{\"first\":\"" + DeltaColumn(first) + "\",\"last\":\"" + DeltaColumn(last) +
           "\",\"zg\":\"" + DeltaColumn(zg) + "\",\"zd\":\"" + DeltaColumn(zd) + "\",\"flags\":\"" +
           flags + "\"}";
}

// The as-of history's rows, in their order: bar, value in ticks, appearedAt,
// disappearedAt + 1 (0 for a row still held). Flags: a letter each, 'a' plus
// 1 for the segment level, 2 for a bottom, 4 times the AsOfRole.
std::string AsOfObject(const ChartInput& input, int decimals) {
    const std::vector<AsOfRole> roles = AsOfRoles(input);
    std::vector<int64_t> bars, values, appeared, disappeared;
    std::string flags;
    for (size_t i = 0; i < roles.size(); ++i) {
        if (roles[i] == AsOfRole::Off) continue;
        const ChartKnownPoint& row = input.asOf[i];
        bars.push_back(row.point.bar);
        values.push_back(TicksOf(row.point.value, decimals));
        appeared.push_back(row.appearedAt);
        disappeared.push_back(int64_t{row.disappearedAt} + 1);
        flags += static_cast<char>('a' + (row.level == Level::Segment ? 1 : 0) +
                                   (row.point.kind == PointKind::Bottom ? 2 : 0) +
                                   4 * static_cast<int>(roles[i]));
    }
    return "{\"bar\":\"" + DeltaColumn(bars) + "\",\"value\":\"" + DeltaColumn(values) +
           "\",\"appeared\":\"" + DeltaColumn(appeared) + "\",\"disappeared\":\"" +
           DeltaColumn(disappeared) + "\",\"flags\":\"" + flags + "\"}";
}

std::string ChartData(const ChartInput& input) {
    const int decimals = PriceDecimals(input);
    const size_t n = input.bars.size();
    std::string data = "{\"count\":" + std::to_string(n);
    data += ",\"decimals\":" + std::to_string(decimals);
    data += std::string(",\"intraday\":") + (input.intraday ? "true" : "false");
    data += std::string(",\"colours\":{\"up\":\"") + UpColour(input.colours) + "\",\"down\":\"" +
            DownColour(input.colours) + "\",\"plain\":\"" + kPlainColour + "\",\"stroke\":\"" +
            kStrokeColour + "\",\"segment\":\"" + kSegmentColour + "\"}";
    data += ",\"minute\":\"" + DeltaColumn(RisingMinutes(input)) + "\"";
    const std::pair<const char*, float ChartBar::*> prices[] = {{"open", &ChartBar::open},
                                                                {"high", &ChartBar::high},
                                                                {"low", &ChartBar::low},
                                                                {"close", &ChartBar::close}};
    for (const auto& [name, field] : prices) {
        data += std::string(",\"") + name + "\":\"" + PriceColumn(input, field, decimals) + "\"";
    }
    data += ",\"volume\":" + (input.hasVolume ? "\"" + VolumeColumn(input) + "\"" : "null");
    data += ",\"strokes\":" + PointsObject(input.strokeEndpoints, n, decimals);
    data += ",\"segments\":" + PointsObject(input.segmentExtremes, n, decimals);
    data += ",\"segmentTail\":" + PointsObject(SegmentTail(input), n, decimals);
    data += ",\"zones\":" + ZonesObject(input.zones, n, decimals);
    data += ",\"asOf\":" + AsOfObject(input, decimals);
    data += "}";
    return data;
}

std::string Period(const ChartInput& input) {
    const size_t n = input.bars.size();
    if (n == 0) return "no bars";
    std::string period =
        std::to_string(n) + (n == 1 ? " bar, " : " bars, ") + CleanText(input.bars.front().label);
    if (n > 1) period += " to " + CleanText(input.bars.back().label);
    return period;
}

std::string Key(const char* name, const char* colour, bool box) {
    return std::string("<span class=\"key\"><span class=\"swatch") + (box ? " box" : "") +
           "\" style=\"" + (box ? "background" : "border-color") + ":" + colour + "\"></span>" +
           name + "</span>";
}

}  // namespace

std::string RenderChartHtml(const ChartInput& input) {
    const std::string period = Period(input);
    std::string page;
    page.reserve(web::kChartLibrarySize + 4096 + input.bars.size() * 24);
    page += "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n";
    page += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n";
    page += "<title>" + XmlEscape(input.title + " \xC2\xB7 " + period) + "</title>\n";
    page += "<style>\n" + std::string(web::PageStyle()) + "</style>\n</head>\n<body>\n";
    page += "<header><h1>" + XmlEscape(input.title) + "</h1><span class=\"period\">" +
            XmlEscape(period) + "</span>";
    if (!input.note.empty()) page += "<span class=\"note\">" + XmlEscape(input.note) + "</span>";
    page += "<span id=\"keys\">" + Key("up bar", UpColour(input.colours), true) +
            Key("down bar", DownColour(input.colours), true) +
            Key("strokes", kStrokeColour, false) + Key("segments", kSegmentColour, false);
    if (!input.zones.empty()) {
        // The bands' colours at about their opacity, as #RRGGBBAA.
        page += Key("stroke zones", (std::string(kStrokeColour) + "40").c_str(), true) +
                Key("segment zones", (std::string(kSegmentColour) + "40").c_str(), true);
    }
    page += "</span><button id=\"whole\" type=\"button\">whole history</button></header>\n";
    page += "<div id=\"legend\"></div>\n<div id=\"chart\"></div>\n";
    page +=
        "<footer>Wheel: zoom, drag: pan, double click on an axis: reset; whole history: every "
        "bar in view, pressed again the latest. Dashed: could "
        "still move as bars come in. Chart drawn with " +
        XmlEscape(web::kLibraryAttribution) +
        ", <a href=\"https://www.tradingview.com/\">tradingview.com</a>, Apache License 2.0."
        "</footer>\n";
    // The build checks that neither script holds "</script".
    page += "<script>\n" + std::string(web::ChartLibrary()) + "\n</script>\n";
    // JSON in a data block: the browser does not run it, and ScriptString's
    // escapes keep "<" out of it.
    page +=
        "<script id=\"chart-data\" type=\"application/json\">" + ChartData(input) + "</script>\n";
    page += "<script>\n" + std::string(web::PageScript()) + "</script>\n</body>\n</html>\n";
    return page;
}

}  // namespace strokeseg::chart
