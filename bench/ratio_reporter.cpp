/*
 * Turns finished benchmark runs into nanoseconds per bar and a ratio to the baseline, writes both
 * into the run's counters and keeps a row for the summary. Add takes one run at a time and
 * remembers baseline times by series and length, so a function added before its baseline gets no
 * ratio. Format reads the rows gathered so far and changes nothing.
 */
#include "ratio_reporter.h"

#include <algorithm>
#include <cstdio>

namespace {

// The loop goes one step past the last character so that the final part is pushed too. Empty parts
// are kept: "a/" gives two parts, an empty name one.
std::vector<std::string> SplitName(const std::string& name) {
    std::vector<std::string> parts;
    size_t begin = 0;
    for (size_t i = 0; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '/') {
            parts.push_back(name.substr(begin, i - begin));
            begin = i + 1;
        }
    }
    return parts;
}

double NanosecondsPerUnit(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return 1.0;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kSecond: return 1e9;
    }
    return 1.0;
}

}  // namespace

bool RatioTable::Add(benchmark::BenchmarkReporter::Run& run) {
    if (run.error_occurred) return false;
    // With repetitions only the median counts; without, the single run.
    const bool aggregate = run.run_type == benchmark::BenchmarkReporter::Run::RT_Aggregate;
    if (aggregate && run.aggregate_name != "median") return false;
    if (!aggregate && run.repetitions > 1) return false;

    const std::vector<std::string> parts = SplitName(run.run_name.function_name);
    if (parts.size() != 2 || run.run_name.args.empty()) return false;
    const std::string& function = parts[0];
    const std::string& series = parts[1];
    const long long bars = std::stoll(run.run_name.args);

    // The adjusted time is per iteration in the run's own unit: 2 ms over 1000000 bars gives 2 *
    // 1e6 / 1e6 = 2 ns per bar.
    const double ns =
        run.GetAdjustedRealTime() * NanosecondsPerUnit(run.time_unit) / static_cast<double>(bars);
    // Stored before the lookup, so a baseline finds itself and gets ratio 1; 0 marks a missing
    // baseline.
    if (function == "baseline") baselineNs_[{series, bars}] = ns;
    const auto base = baselineNs_.find({series, bars});
    const double ratio = base == baselineNs_.end() ? 0.0 : ns / base->second;

    run.counters["ns/bar"] = benchmark::Counter(ns);
    run.counters["x_baseline"] = benchmark::Counter(ratio);
    const auto lanes = run.counters.find("lanes/call");
    const auto reruns = run.counters.find("reruns/call");
    // Unless both counters are there, both fields become -1, and Format leaves the last column
    // blank.
    const bool counted = lanes != run.counters.end() && reruns != run.counters.end();
    rows_.push_back({bars, series, function, ns, ratio, counted ? lanes->second.value : -1.0,
                     counted ? reruns->second.value : -1.0});
    return true;
}

std::string RatioTable::Format() const {
    std::vector<RatioRow> rows = rows_;
    // Stable, so rows of equal series and length keep the order in which they were added.
    std::stable_sort(rows.begin(), rows.end(), [](const RatioRow& a, const RatioRow& b) {
        return std::tie(a.series, a.bars) < std::tie(b.series, b.bars);
    });
    std::string text;
    char line[160];
    std::snprintf(line, sizeof line, "%-12s %9s  %-21s %8s %11s %15s\n", "series", "length",
                  "function", "ns/bar", "x baseline", "reruns/lanes");
    text += line;
    for (const RatioRow& row : rows) {
        char lanes[40] = "";
        if (row.lanes >= 0) std::snprintf(lanes, sizeof lanes, "%.0f/%.0f", row.reruns, row.lanes);
        std::snprintf(line, sizeof line, "%-12s %9lld  %-21s %8.3f %11.2f %15s\n",
                      row.series.c_str(), row.bars, row.function.c_str(), row.nsPerBar, row.ratio,
                      lanes);
        text += line;
    }
    return text;
}
