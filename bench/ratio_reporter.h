// A reporter that adds to every run the time per bar and its ratio to the
// baseline pass over the same series, and collects the summary table.
//
// Benchmarks are named "function/series" with the bar count as their one
// argument; the baseline is named "baseline/series" and must be registered
// before the functions of the same series and length.
#pragma once

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

struct RatioRow {
    long long bars;
    std::string series;
    std::string function;
    double nsPerBar;
    double ratio;  // to the baseline of the same series and length
    // CalcStrokes: chunks per call run on lanes and of those run again by
    // the scalar machine; -1 for other functions.
    double lanes;
    double reruns;
};

class RatioTable {
  public:
    // Adds "ns/bar" and "x_baseline" to the run; returns false for runs that
    // are not measurements (errors, stddev and other aggregates).
    bool Add(benchmark::BenchmarkReporter::Run& run);
    // length, function, ns/bar, ratio to baseline, lanes rerun of lanes run,
    // one row per run.
    std::string Format() const;

  private:
    std::map<std::tuple<std::string, long long>, double> baselineNs_;
    std::vector<RatioRow> rows_;
};

template <class Base>
class RatioReporter : public Base {
  public:
    explicit RatioReporter(RatioTable* table) : table_(table) {}

    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        std::vector<benchmark::BenchmarkReporter::Run> shown = runs;
        for (auto& run : shown) table_->Add(run);
        Base::ReportRuns(shown);
    }

  private:
    RatioTable* table_;
};
