#include "history_command.h"

#include <cstdio>
#include <limits>
#include <new>
#include <vector>

#include "calendar.h"
#include "exit_codes.h"
#include "output_file.h"
#include "price_analysis.h"
#include "price_file.h"
#include "reader_common.h"
#include "strokeseg/analysis.h"
#include "text_append.h"

namespace strokeseg::cli {

namespace {

int Fail(const std::string& message, int code = kExitFailed) {
    std::fprintf(stderr, "strokeseg: %s\n", message.c_str());
    return code;
}

// The bar's index, then its date (and time); empty cells for -1.
void AppendBar(const readers::PriceHistory& history, int32_t bar, std::string* csv) {
    *csv += std::to_string(bar);
    *csv += ',';
    if (bar >= 0) *csv += readers::FormatDate(history.date[static_cast<size_t>(bar)]);
    if (history.intraday) {
        *csv += ',';
        if (bar >= 0) *csv += readers::FormatTime(history.minute[static_cast<size_t>(bar)]);
    }
}

}  // namespace

std::string HistoryCsv(const readers::PriceHistory& history, const strokeseg_row* rows,
                       int32_t count) {
    std::string csv = history.intraday
                          ? "level,kind,bar,date,time,value,appeared_at,appeared_date,"
                            "appeared_time,disappeared_at,disappeared_date,disappeared_time\n"
                          : "level,kind,bar,date,value,appeared_at,appeared_date,"
                            "disappeared_at,disappeared_date\n";
    char value[readers::kMaxValueText + 1];
    for (int32_t i = 0; i < count; ++i) {
        const strokeseg_row& r = rows[i];
        csv += r.level == STROKESEG_STROKE ? "stroke," : "segment,";
        csv += r.kind == STROKESEG_TOP ? "top," : "bottom,";
        AppendBar(history, r.bar, &csv);
        csv += ',';
        csv.append(value, readers::WriteFloat(value, r.value));
        csv += ',';
        AppendBar(history, r.appearedAt, &csv);
        csv += ',';
        AppendBar(history, r.disappearedAt, &csv);
        csv += '\n';
    }
    return csv;
}

namespace {

int History(const HistoryOptions& options) {
    std::string error;
    const bool toFile = !IsStandardOutput(options.output);
    if (toFile && (options.output == options.input || SameFile(options.output, options.input))) {
        return Fail(options.output + ": this is the input file; choose another output name",
                    kExitUsage);
    }
    readers::PriceRead read;
    ThirdSeries third = ThirdSeries::Close;
    if (!ReadPricesAndThird(options.input, options.format, options.priceScale, options.third,
                            options.thirdAsked, &read, &third, &error)) {
        return Fail(error);
    }
    const readers::PriceHistory& history = read.history;
    const size_t bars = readers::BarCount(history);
    if (bars > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        return Fail(options.input + ": " + std::to_string(bars) +
                    " bars are more than one series holds");
    }
    std::vector<float> zeros;
    const float* thirdSeries = ThirdSeriesOf(history, third, &zeros);
    if (thirdSeries == nullptr) return Fail(options.input + ": no close column");

    strokeseg_history* table = nullptr;
    if (strokeseg_history_build(static_cast<int32_t>(bars), history.high.data(), history.low.data(),
                                thirdSeries, &table) != STROKESEG_OK) {
        return Fail(options.input + ": out of memory; nothing was written");
    }
    const std::string csv =
        HistoryCsv(history, strokeseg_history_rows(table), strokeseg_history_count(table));
    strokeseg_history_free(table);

    if (!toFile) return WriteStandardOutput(csv, &error) ? kExitOk : Fail(error);
    PendingFile file;  // removed unless committed
    const bool ok = file.WriteWhole(options.output, csv, &error) && file.Commit(&error);
    return ok ? kExitOk : Fail(error);
}

}  // namespace

int RunHistory(const HistoryOptions& options) {
    try {
        return History(options);
    } catch (const std::bad_alloc&) {
        return Fail(options.input + ": out of memory; nothing was written");
    }
}

}  // namespace strokeseg::cli
