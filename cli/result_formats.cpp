#include "result_formats.h"

#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "parallel_rows.h"
#include "reader_common.h"
#include "text_append.h"

namespace strokeseg::cli {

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

void AppendExtremes(ChunkedText* json, const char* name, const readers::PriceHistory& history,
                    const std::vector<Extreme>& extremes) {
    json->Append(",\n  \"");
    json->Append(name);
    json->Append("\": [");
    for (size_t i = 0; i < extremes.size(); ++i) {
        const Extreme& e = extremes[i];
        const auto b = static_cast<size_t>(e.bar);
        std::string item = i ? ",\n    " : "\n    ";
        item += "{\"bar\": " + std::to_string(e.bar) + ", \"date\": \"" +
                readers::FormatDate(history.date[b]);
        if (history.intraday) item += "\", \"time\": \"" + readers::FormatTime(history.minute[b]);
        item += "\", \"kind\": \"" + std::string(KindName(e.kind)) +
                "\", \"value\": " + readers::FormatFloat(e.value) + "}";
        json->Append(item);
    }
    json->Append(extremes.empty() ? "]" : "\n  ]");
}

}  // namespace

const char* ThirdSeriesName(ThirdSeries third) {
    switch (third) {
        case ThirdSeries::Open: return "open";
        case ThirdSeries::Zero: return "zero";
        case ThirdSeries::Close: break;
    }
    return "close";
}

std::string BarLabel(const readers::PriceHistory& history, size_t b) {
    std::string label = readers::FormatDate(history.date[b]);
    if (history.intraday) label += " " + readers::FormatTime(history.minute[b]);
    return label;
}

namespace {

// Literal text at out; the end.
template <size_t N>
char* WriteText(char* out, const char (&text)[N]) {
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

}  // namespace

void WriteAnalysisCsv(const readers::PriceHistory& history, const Analysis& analysis,
                      ChunkedText* csv) {
    csv->Append(history.intraday ? "date,time,open,high,low,close,stroke,segment,kind\n"
                                 : "date,open,high,low,close,stroke,segment,kind\n");
    const bool hasClose = readers::HasClose(history);
    // The kind of the stroke endpoint on each bar; the first and the last
    // bar's stroke values are the third series, no endpoints.
    std::vector<const char*> kindAt(readers::BarCount(history), "");
    for (const Extreme& e : analysis.strokeEndpoints) {
        kindAt[static_cast<size_t>(e.bar)] = KindName(e.kind);
    }
    // A row is a date, a time, six values and a kind with their commas.
    constexpr size_t kMaxRow = 16 + 7 * (readers::kMaxValueText + 1);
    WriteRowsInParallel(
        readers::BarCount(history), kMaxRow,
        [&](char* out, size_t b) {
            out = readers::WriteDate(out, history.date[b]);
            if (history.intraday) {
                *out++ = ',';
                out = readers::WriteTime(out, history.minute[b]);
            }
            *out++ = ',';
            out = readers::WriteFloat(out, history.open[b]);
            *out++ = ',';
            out = readers::WriteFloat(out, history.high[b]);
            *out++ = ',';
            out = readers::WriteFloat(out, history.low[b]);
            *out++ = ',';
            if (hasClose) out = readers::WriteFloat(out, history.close[b]);
            *out++ = ',';
            out = readers::WriteFloat(out, analysis.strokes[b]);
            *out++ = ',';
            out = readers::WriteFloat(out, analysis.segments[b]);
            *out++ = ',';
            for (const char* kind = kindAt[b]; *kind != '\0'; ++kind) *out++ = *kind;
            *out++ = '\n';
            return out;
        },
        csv);
}

void WriteAnalysisJson(const std::string& fileName, const readers::PriceHistory& history,
                       const Analysis& analysis, ThirdSeries third, ChunkedText* json) {
    const size_t bars = readers::BarCount(history);
    json->Append("{\n  \"file\": " + JsonString(fileName) +
                 ",\n  \"bars\": " + std::to_string(bars) + ",\n  \"third\": \"" +
                 ThirdSeriesName(third) + "\",\n  \"rows\": [");
    const bool hasClose = readers::HasClose(history);
    // A row is its labels, a date, a time and six values.
    constexpr size_t kMaxRow = 128 + 6 * readers::kMaxValueText;
    WriteRowsInParallel(
        bars, kMaxRow,
        [&](char* out, size_t b) {
            out =
                b ? WriteText(out, ",\n    {\"date\": \"") : WriteText(out, "\n    {\"date\": \"");
            out = readers::WriteDate(out, history.date[b]);
            if (history.intraday) {
                out = WriteText(out, "\", \"time\": \"");
                out = readers::WriteTime(out, history.minute[b]);
            }
            out = WriteText(out, "\", \"open\": ");
            out = readers::WriteFloat(out, history.open[b]);
            out = WriteText(out, ", \"high\": ");
            out = readers::WriteFloat(out, history.high[b]);
            out = WriteText(out, ", \"low\": ");
            out = readers::WriteFloat(out, history.low[b]);
            out = WriteText(out, ", \"close\": ");
            out = hasClose ? readers::WriteFloat(out, history.close[b]) : WriteText(out, "null");
            out = WriteText(out, ", \"stroke\": ");
            out = readers::WriteFloat(out, analysis.strokes[b]);
            out = WriteText(out, ", \"segment\": ");
            out = readers::WriteFloat(out, analysis.segments[b]);
            *out++ = '}';
            return out;
        },
        json);
    json->Append(bars ? "\n  ]" : "]");
    AppendExtremes(json, "strokeEndpoints", history, analysis.strokeEndpoints);
    AppendExtremes(json, "segmentExtremes", history, analysis.segmentExtremes);
    json->Append("\n}\n");
}

}  // namespace strokeseg::cli
