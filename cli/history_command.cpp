/*
 * Builds the as-of table of one price history and writes it as CSV or JSON, with a zone history
 * and a chart on request. RunHistory wraps History, which settles the outputs, reads the prices,
 * builds the rows, renders each result to a string and only then writes. The formatters and
 * AsOfChartInput work on the finished rows and keep no state between calls. Bars are int32_t
 * indexes into the history, and a disappearedAt of -1 marks a row that the full result still
 * holds.
 */
#include "history_command.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "calendar.h"
#include "exit_codes.h"
#include "native_path.h"
#include "output_file.h"
#include "output_paths.h"
#include "price_analysis.h"
#include "price_file.h"
#include "reader_common.h"
#include "result_formats.h"
#include "strokeseg/analysis.h"
#include "text_append.h"
#include "zone_table.h"

namespace strokeseg::cli {

namespace {

int Fail(const std::string& message, int code = kExitFailed) {
    std::fprintf(stderr, "strokeseg: %s\n", message.c_str());
    return code;
}

// "date": "...", and "time": "..." for intraday bars, under the names
// given; null for -1.
void AppendJsonBar(const readers::PriceHistory& history, int32_t bar, const char* dateName,
                   const char* timeName, std::string* json) {
    // For a bar of -1 this index is meaningless; it is used only behind the bar >= 0 tests below.
    const auto b = static_cast<size_t>(bar);
    *json += ", \"";
    *json += dateName;
    *json += bar >= 0 ? "\": \"" + readers::FormatDate(history.date[b]) + "\"" : "\": null";
    if (!history.intraday) return;
    *json += ", \"";
    *json += timeName;
    *json += bar >= 0 ? "\": \"" + readers::FormatTime(history.minute[b]) + "\"" : "\": null";
}

// Marks the rows that the whole file's result holds provisionally: those
// still there at the end whose item is provisional in the lists.
std::vector<bool> ProvisionalRows(const strokeseg_row* rows, int32_t count,
                                  const std::vector<Extreme>& strokeEndpoints,
                                  const std::vector<Extreme>& segmentExtremes) {
    std::vector<bool> provisional(static_cast<size_t>(count), false);
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_row& r = rows[i];
        // The final lists may hold an extreme at the same bar through another row, so a row that
        // has disappeared must not be matched by its bar.
        if (r.disappearedAt != -1) continue;
        const std::vector<Extreme>& list =
            r.level == STROKESEG_STROKE ? strokeEndpoints : segmentExtremes;
        // The search needs the lists in bar order. It gives the first extreme at or after the bar,
        // hence the test for equality: for bar 40 in a list of 12, 33 and 47 it finds 47, and the
        // row stays unmarked.
        const auto at = std::lower_bound(list.begin(), list.end(), r.bar,
                                         [](const Extreme& e, int32_t bar) { return e.bar < bar; });
        provisional[static_cast<size_t>(i)] =
            at != list.end() && at->bar == r.bar && at->provisional;
    }
    return provisional;
}

}  // namespace

const char* HistoryCsvHeader(bool intraday) {
    // The column order has to follow HistoryCsv, where AppendBarCells fills the bar, date and time
    // columns of each of the three groups.
    return intraday ? "level,kind,bar,date,time,value,appeared_at,appeared_date,"
                      "appeared_time,disappeared_at,disappeared_date,disappeared_time\n"
                    : "level,kind,bar,date,value,appeared_at,appeared_date,"
                      "disappeared_at,disappeared_date\n";
}

std::string HistoryJson(const std::string& fileName, const readers::PriceHistory& history,
                        ThirdSeries third, const strokeseg_row* rows, int32_t count,
                        const std::vector<bool>& provisional) {
    std::string json = "{\n  \"file\": " + JsonString(fileName) +
                       ",\n  \"bars\": " + std::to_string(readers::BarCount(history)) +
                       ",\n  \"third\": \"" + ThirdSeriesName(third) + "\",\n  \"rows\": [";
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_row& r = rows[i];
        // The comma goes before each row but the first, so the last row needs no special case.
        json += i ? ",\n    {\"level\": \"" : "\n    {\"level\": \"";
        json += r.level == STROKESEG_STROKE ? "stroke" : "segment";
        json += r.kind == STROKESEG_TOP ? "\", \"kind\": \"top\"" : "\", \"kind\": \"bottom\"";
        json += ", \"bar\": " + std::to_string(r.bar);
        AppendJsonBar(history, r.bar, "date", "time", &json);
        json += ", \"value\": " + readers::FormatFloat(r.value);
        json += ", \"appearedAt\": " + std::to_string(r.appearedAt);
        AppendJsonBar(history, r.appearedAt, "appearedDate", "appearedTime", &json);
        json += ", \"disappearedAt\": " + std::to_string(r.disappearedAt);
        AppendJsonBar(history, r.disappearedAt, "disappearedDate", "disappearedTime", &json);
        json += ", \"provisional\": ";
        json += provisional[static_cast<size_t>(i)] ? "true}" : "false}";
    }
    // Without rows the bracket closes on the line that opened it, which gives an empty array.
    json += count ? "\n  ]\n}\n" : "]\n}\n";
    return json;
}

std::string HistoryCsv(const readers::PriceHistory& history, const strokeseg_row* rows,
                       int32_t count) {
    std::string csv = HistoryCsvHeader(history.intraday);
    char value[readers::kMaxValueText + 1];
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_row& r = rows[i];
        csv += r.level == STROKESEG_STROKE ? "stroke," : "segment,";
        csv += r.kind == STROKESEG_TOP ? "top," : "bottom,";
        AppendBarCells(history, r.bar, &csv);
        csv += ',';
        // The buffer is shared by all rows; the result of WriteFloat tells append where the text
        // ends, so the remains of a longer earlier value are not copied.
        csv.append(value, readers::WriteFloat(value, r.value));
        csv += ',';
        AppendBarCells(history, r.appearedAt, &csv);
        csv += ',';
        AppendBarCells(history, r.disappearedAt, &csv);
        csv += '\n';
    }
    return csv;
}

strokeseg::chart::ChartInput AsOfChartInput(const ChartRequest& request, const std::string& title,
                                            const readers::PriceHistory& history,
                                            const Analysis& analysis, const strokeseg_row* rows,
                                            int32_t count, std::string* warning) {
    chart::ChartInput input = ChartInputFor(request, title, history, analysis, warning);
    // ChartInputFor does not return its cut, so it is worked out from the number of bars kept:
    // 300000 bars with 250000 kept give 50000. The signed type lets it be compared with and
    // subtracted from int32_t bars without wrapping.
    const auto first = static_cast<int64_t>(readers::BarCount(history) - input.bars.size());
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_row& r = rows[i];
        // Rows of points before the bars shown are left out.
        if (r.bar < first) continue;
        const auto shift = [first](int32_t bar) {
            // -1 is a mark and not an index, so it passes unshifted; with first at 50000, bar
            // 50012 becomes 12.
            return bar < 0 ? bar : static_cast<int32_t>(bar - first);
        };
        input.asOf.push_back(chart::ChartKnownPoint{
            r.level == STROKESEG_STROKE ? chart::Level::Stroke : chart::Level::Segment,
            chart::ChartPoint{
                shift(r.bar),
                r.kind == STROKESEG_TOP ? chart::PointKind::Top : chart::PointKind::Bottom, r.value,
                r.disappearedAt < 0},
            shift(r.appearedAt), shift(r.disappearedAt)});
    }
    return input;
}

namespace {

int History(const HistoryOptions& options) {
    std::string error;
    const bool toFile = !IsStandardOutput(options.output);
    OutputForms forms;
    // Settled before the input is read: a command line that cannot be run ends here with the usage
    // code and costs no reading.
    if (!ChooseOutputs(
            options.input, options.output, options.json, options.chart,
            {{options.output, "table"}, {options.zones, "zone history"}, {options.chart, "chart"}},
            &forms, &error)) {
        return Fail(error, kExitUsage);
    }
    readers::PriceRead read;
    ThirdSeries third = ThirdSeries::Close;
    if (!ReadPricesAndThird(options.input, options.format, options.priceScale, options.third,
                            options.thirdAsked, &read, &third, &error)) {
        return Fail(error);
    }
    const readers::PriceHistory& history = read.history;
    const size_t bars = readers::BarCount(history);
    // The analysis library counts bars in int32_t, and the cast to count further down relies on
    // this test.
    if (bars > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return Fail(options.input + ": " + std::to_string(bars) +
                    " bars are more than one series holds");
    }
    // Has to live as long as thirdSeries, which may point into it and is used until the zone
    // history is built.
    std::vector<float> zeros;
    const float* thirdSeries = ThirdSeriesOf(history, third, &zeros);
    if (thirdSeries == nullptr) return Fail(options.input + ": no close column");
    const auto count = static_cast<int32_t>(bars);

    // Released on every way out, an exception for want of memory included.
    strokeseg_history* built = nullptr;
    if (strokeseg_history_build(count, history.high.data(), history.low.data(), thirdSeries,
                                &built) != STROKESEG_OK) {
        return Fail(options.input + ": out of memory; nothing was written");
    }
    // Takes over built; the rows are read through it until the chart is made, so it must not be
    // released earlier.
    const std::unique_ptr<strokeseg_history, void (*)(strokeseg_history*)> table(
        built, strokeseg_history_free);
    const strokeseg_row* rows = strokeseg_history_rows(table.get());
    const int32_t rowCount = strokeseg_history_count(table.get());
    // The lists of the whole file tell what is provisional and what the
    // chart draws.
    Analysis analysis;
    // HistoryJson needs the lists for its provisional marks, and the chart draws them. CSV without
    // a chart skips this further analysis and leaves the lists empty.
    if ((forms.json || !options.chart.empty()) &&
        !ListResult(history, thirdSeries, &analysis, &error)) {
        return Fail(options.input + ": " + error);
    }
    // Holds the JSON text when that form was chosen, whatever the variable's name says.
    const std::string csv =
        forms.json ? HistoryJson(options.input, history, third, rows, rowCount,
                                 ProvisionalRows(rows, rowCount, analysis.strokeEndpoints,
                                                 analysis.segmentExtremes))
                   : HistoryCsv(history, rows, rowCount);
    std::string chart;
    if (!options.chart.empty()) {
        std::string warning;
        // A last of -1 leaves the choice of bars to the chart's limit, so a long history brings a
        // warning on stderr while the command goes on.
        const chart::ChartInput input = AsOfChartInput(
            ChartRequest{options.chart, false, -1},
            readers::Utf8Name(readers::PathOf(options.input).filename()) + ", as of each bar",
            history, analysis, rows, rowCount, &warning);
        if (!warning.empty()) std::fprintf(stderr, "strokeseg: %s\n", warning.c_str());
        chart = forms.page ? chart::RenderChartHtml(input) : chart::RenderChartSvg(input);
    }

    std::string zoneCsv;
    if (!options.zones.empty()) {
        // Built before any output is begun, so that a failure here leaves no file behind.
        strokeseg_zone_history* builtZones = nullptr;
        if (strokeseg_zone_history_build(count, history.high.data(), history.low.data(),
                                         thirdSeries, &builtZones) != STROKESEG_OK) {
            return Fail(options.input + ": out of memory; nothing was written");
        }
        const std::unique_ptr<strokeseg_zone_history, void (*)(strokeseg_zone_history*)> zones(
            builtZones, strokeseg_zone_history_free);
        zoneCsv = ZoneHistoryCsv(history, strokeseg_zone_history_rows(zones.get()),
                                 strokeseg_zone_history_count(zones.get()));
    }

    // Every file is written in full before any of them is put in place.
    PendingFile file, zoneFile, chartFile;  // removed unless committed
    // Each step runs only while ok holds, so error keeps the message of the first failure.
    bool ok = !toFile || file.WriteWhole(options.output, csv, &error);
    if (ok && !options.zones.empty()) ok = zoneFile.WriteWhole(options.zones, zoneCsv, &error);
    if (ok && !options.chart.empty()) ok = chartFile.WriteWhole(options.chart, chart, &error);
    // Commit is also called on a file for which nothing was written, and has to succeed for it.
    ok = ok && file.Commit(&error) && zoneFile.Commit(&error) && chartFile.Commit(&error);
    if (!ok) return Fail(error);
    // Comes after the files, so that a failure with one of them leaves standard output empty.
    if (!toFile && !WriteStandardOutput(csv, &error)) return Fail(error);
    return kExitOk;
}

}  // namespace

int RunHistory(const HistoryOptions& options) {
    try {
        // Strings and vectors built in History throw bad_alloc when memory runs out, while the
        // analysis library reports its own shortage as a status that History handles. Before the
        // handler runs, unwinding has released the tables and dropped the pending files not yet
        // committed.
        return History(options);
    } catch (const std::bad_alloc&) {
        return Fail(options.input + ": out of memory; nothing was written");
    }
}

}  // namespace strokeseg::cli
