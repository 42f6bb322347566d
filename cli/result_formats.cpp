/*
 * Turns an analysis into CSV or JSON text and decides which of the two a run writes. Both writers
 * send their bar rows through WriteRowsInParallel, whose callbacks format blocks of rows straight
 * into buffers, and append the parts around the rows to the same ChunkedText in document order.
 * They expect the strokes and segments of the analysis to hold one value for each bar. The small
 * helpers give the same names, labels and escapes wherever they are needed.
 */
#include "result_formats.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "calendar.h"
#include "output_file.h"
#include "parallel_rows.h"
#include "reader_common.h"
#include "text_append.h"
#include "utf8_text.h"
#include "zone_table.h"

namespace strokeseg::cli {

namespace {}  // namespace

std::string JsonString(const std::string& text) {
    std::string quoted = "\"";
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const auto u = static_cast<unsigned char>(c);
        // The escapes are tried before the UTF-8 check, so that check sees only bytes from 0x80
        // up.
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            quoted += escaped;
        } else if (u < 0x80) {
            quoted += c;
        } else if (const size_t length = readers::Utf8Length(text, i)) {
            // The character is copied whole and i is left on its last byte for the loop to step
            // over: three bytes at i = 4 move it to 6, and the next turn starts at 7.
            quoted.append(text, i, length);
            i += length - 1;
        } else {
            quoted += "\xEF\xBF\xBD";
        }
    }
    return quoted + "\"";
}

namespace {

// Writes one member of the top-level object. It begins with a comma, so another member has to
// stand before it, and each extreme's bar has to be a valid index into the history.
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
        // The date's string is still open here. The text before the time, or before the kind when
        // there is no time, starts with the quote that closes it.
        if (history.intraday) item += "\", \"time\": \"" + readers::FormatTime(history.minute[b]);
        item += "\", \"kind\": \"" + std::string(KindName(e.kind)) +
                "\", \"value\": " + readers::FormatFloat(e.value) +
                ", \"provisional\": " + (e.provisional ? "true" : "false") + "}";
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

void AppendBarCells(const readers::PriceHistory& history, int32_t bar, std::string* csv) {
    *csv += std::to_string(bar);
    *csv += ',';
    // The commas do not depend on bar, so the columns stay aligned: an intraday history with bar
    // -1 gives "-1,,".
    if (bar >= 0) *csv += readers::FormatDate(history.date[static_cast<size_t>(bar)]);
    if (history.intraday) {
        *csv += ',';
        if (bar >= 0) *csv += readers::FormatTime(history.minute[static_cast<size_t>(bar)]);
    }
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
    // N counts the literal's closing zero, which is not copied: "null" has N = 5 and moves out by
    // 4.
    std::memcpy(out, text, N - 1);
    return out + N - 1;
}

}  // namespace

// The columns have to match the cells that WriteAnalysisCsv writes, in number and order, in both
// the daily and the intraday form.
const char* AnalysisCsvHeader(bool intraday) {
    return intraday ? "date,time,open,high,low,close,stroke,segment,kind\n"
                    : "date,open,high,low,close,stroke,segment,kind\n";
}

bool ChooseJson(const std::string& output, bool jsonAsked, bool* json, std::string* error) {
    *json = jsonAsked;
    // Standard output has no extension to go by, so --json alone decides.
    if (output.empty() || output == "-") return true;
    const std::string extension = LowerExtension(output);
    if (extension == ".html" || extension == ".htm" || extension == ".svg") {
        *error = output + ": the result is CSV or JSON; for a chart use --chart " + output;
        return false;
    }
    // A name ending in .json gives JSON even without --json, and .csv together with --json fails.
    // Other extensions, such as .txt, leave the choice to --json.
    if (extension == ".json") *json = true;
    if (extension == ".csv" && jsonAsked) {
        *error = output + ": --json, but the name says CSV; name it .json or drop --json";
        return false;
    }
    return true;
}

void WriteAnalysisCsv(const readers::PriceHistory& history, const Analysis& analysis,
                      ChunkedText* csv) {
    csv->Append(AnalysisCsvHeader(history.intraday));
    const bool hasClose = readers::HasClose(history);
    const std::vector<Extreme>& endpoints = analysis.strokeEndpoints;
    // A row is a date, a time, six values and a kind with their commas.
    constexpr size_t kMaxRow = 16 + 7 * (readers::kMaxValueText + 1);
    // kMaxRow sizes the block buffers, so a new column has to be counted there first. Several
    // threads may run the callback at once on different blocks; it only reads the shared data and
    // keeps its position in the endpoints to itself.
    WriteRowsInParallel(
        readers::BarCount(history), kMaxRow,
        [&](char* out, size_t first, size_t last) {
            // The endpoints in bar order give each row its kind; the first
            // and the last bar's stroke values are the third series, no
            // endpoints.
            auto next = std::lower_bound(
                endpoints.begin(), endpoints.end(), first,
                [](const Extreme& e, size_t bar) { return static_cast<size_t>(e.bar) < bar; });
            // Each block finds its own starting endpoint, since blocks do not wait for one
            // another. For the block from row 8192, with endpoints on bars 8000 and 8300, next
            // starts at 8300.
            for (size_t b = first; b < last; ++b) {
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
                // Without a close column the cell stays empty, but its comma is still written so
                // that later cells keep their columns.
                if (hasClose) out = readers::WriteFloat(out, history.close[b]);
                *out++ = ',';
                out = readers::WriteFloat(out, analysis.strokes[b]);
                *out++ = ',';
                out = readers::WriteFloat(out, analysis.segments[b]);
                *out++ = ',';
                // One step forward per match is enough only while the endpoints' bars strictly
                // ascend. A second endpoint on the same bar would hold next back and leave the
                // kinds empty for the rest of the block.
                if (next != endpoints.end() && static_cast<size_t>(next->bar) == b) {
                    for (const char* kind = KindName(next->kind); *kind != '\0'; ++kind) {
                        *out++ = *kind;
                    }
                    ++next;
                }
                *out++ = '\n';
            }
            return out;
        },
        csv);
}

void WriteAnalysisJson(const std::string& fileName, const readers::PriceHistory& history,
                       const Analysis& analysis, ThirdSeries third, ChunkedText* json) {
    const size_t bars = readers::BarCount(history);
    // The rows array is left open here and closed after the parallel part.
    json->Append("{\n  \"file\": " + JsonString(fileName) +
                 ",\n  \"bars\": " + std::to_string(bars) + ",\n  \"third\": \"" +
                 ThirdSeriesName(third) + "\",\n  \"rows\": [");
    const bool hasClose = readers::HasClose(history);
    // A row is its labels, a date, a time and six values.
    constexpr size_t kMaxRow = 128 + 6 * readers::kMaxValueText;
    // The fixed text of an intraday row comes to 95 bytes, so 33 of the 128 are left for the date
    // and the time. A new or longer label uses up that room.
    WriteRowsInParallel(
        bars, kMaxRow,
        [&](char* out, size_t first, size_t last) {
            for (size_t b = first; b < last; ++b) {
                // b counts over the whole history, not within the block, so only the very first
                // row goes without a comma and the blocks join up: the one from row 8192 starts
                // with a comma.
                out = b ? WriteText(out, ",\n    {\"date\": \"")
                        : WriteText(out, "\n    {\"date\": \"");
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
                // The key is written in either case, so rows have the same members whether or not
                // the history has closes.
                out =
                    hasClose ? readers::WriteFloat(out, history.close[b]) : WriteText(out, "null");
                out = WriteText(out, ", \"stroke\": ");
                out = readers::WriteFloat(out, analysis.strokes[b]);
                out = WriteText(out, ", \"segment\": ");
                out = readers::WriteFloat(out, analysis.segments[b]);
                *out++ = '}';
            }
            return out;
        },
        json);
    // With no bars nothing was passed on since the opening bracket, and the array closes as [] on
    // the same line.
    json->Append(bars ? "\n  ]" : "]");
    AppendExtremes(json, "strokeEndpoints", history, analysis.strokeEndpoints);
    AppendExtremes(json, "segmentExtremes", history, analysis.segmentExtremes);
    json->Append(",\n  \"zones\": [" + ZonesJson(history, analysis.zones, "    ") +
                 (analysis.zones.empty() ? "]" : "\n  ]"));
    json->Append("\n}\n");
}

}  // namespace strokeseg::cli
