#include "result_formats.h"

#include <cstdio>

#include "calendar.h"
#include "reader_common.h"
#include "text_append.h"

namespace {

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned char>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

void AppendExtremes(std::string* json, const char* name, const PriceHistory& history,
                    const std::vector<Extreme>& extremes) {
    *json += ",\n  \"";
    *json += name;
    *json += "\": [";
    for (size_t i = 0; i < extremes.size(); ++i) {
        const Extreme& e = extremes[i];
        const auto b = static_cast<size_t>(e.bar);
        *json += i ? ",\n    " : "\n    ";
        *json +=
            "{\"bar\": " + std::to_string(e.bar) + ", \"date\": \"" + FormatDate(history.date[b]);
        if (history.intraday) *json += "\", \"time\": \"" + FormatTime(history.minute[b]);
        *json += "\", \"kind\": \"" + std::string(KindName(e.kind)) +
                 "\", \"value\": " + FormatFloat(e.value) + "}";
    }
    *json += extremes.empty() ? "]" : "\n  ]";
}

}  // namespace

const char* ThirdSeriesName(ThirdSeries third) {
    switch (third) {
        case ThirdSeries::Open:
            return "open";
        case ThirdSeries::Zero:
            return "zero";
        case ThirdSeries::Close:
            break;
    }
    return "close";
}

std::string BarLabel(const PriceHistory& history, size_t b) {
    std::string label = FormatDate(history.date[b]);
    if (history.intraday) label += " " + FormatTime(history.minute[b]);
    return label;
}

std::string AnalysisCsv(const PriceHistory& history, const Analysis& analysis) {
    std::string csv = history.intraday ? "date,time,open,high,low,close,stroke,segment\n"
                                       : "date,open,high,low,close,stroke,segment\n";
    const size_t bars = BarCount(history);
    csv.reserve(csv.size() + bars * 64);
    for (size_t b = 0; b < bars; ++b) {
        AppendDate(&csv, history.date[b]);
        if (history.intraday) {
            csv += ',';
            AppendTime(&csv, history.minute[b]);
        }
        for (float value : {history.open[b], history.high[b], history.low[b]}) {
            csv += ',';
            AppendFloat(&csv, value);
        }
        csv += ',';
        if (HasClose(history)) AppendFloat(&csv, history.close[b]);
        csv += ',';
        AppendFloat(&csv, analysis.strokes[b]);
        csv += ',';
        AppendFloat(&csv, analysis.segments[b]);
        csv += '\n';
    }
    return csv;
}

std::string AnalysisJson(const std::string& fileName, const PriceHistory& history,
                         const Analysis& analysis, ThirdSeries third) {
    const size_t bars = BarCount(history);
    std::string json = "{\n  \"file\": " + JsonString(fileName) +
                       ",\n  \"bars\": " + std::to_string(bars) + ",\n  \"third\": \"" +
                       ThirdSeriesName(third) + "\",\n  \"rows\": [";
    json.reserve(json.size() + bars * 128);
    for (size_t b = 0; b < bars; ++b) {
        json += b ? ",\n    {\"date\": \"" : "\n    {\"date\": \"";
        AppendDate(&json, history.date[b]);
        if (history.intraday) {
            json += "\", \"time\": \"";
            AppendTime(&json, history.minute[b]);
        }
        json += "\", \"open\": ";
        AppendFloat(&json, history.open[b]);
        json += ", \"high\": ";
        AppendFloat(&json, history.high[b]);
        json += ", \"low\": ";
        AppendFloat(&json, history.low[b]);
        json += ", \"close\": ";
        if (HasClose(history)) {
            AppendFloat(&json, history.close[b]);
        } else {
            json += "null";
        }
        json += ", \"stroke\": ";
        AppendFloat(&json, analysis.strokes[b]);
        json += ", \"segment\": ";
        AppendFloat(&json, analysis.segments[b]);
        json += '}';
    }
    json += bars ? "\n  ]" : "]";
    AppendExtremes(&json, "strokeEndpoints", history, analysis.strokeEndpoints);
    AppendExtremes(&json, "segmentExtremes", history, analysis.segmentExtremes);
    json += "\n}\n";
    return json;
}
