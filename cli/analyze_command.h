// strokeseg analyze FILE: one price history in; the stroke and segment
// columns out as CSV or JSON, and a chart.
#pragma once

#include <cstdint>
#include <string>

namespace strokeseg::cli {

struct AnalyzeOptions {
    std::string input;
    std::string output;  // "" or "-": standard output
    bool json = false;
    std::string chart;  // "" for none
    std::string zones;  // the zone table's file, "" for none
    bool chartGreenUp = false;
    int64_t chartLast = -1;  // -1: all bars up to the chart's limit
    std::string third = "close";
    bool thirdAsked = false;
    std::string format;  // "" by the extension
    int32_t priceScale = 100;
    std::string library;  // "" for the default
};

// The exit code (exit_codes.h), with the message of a failure on stderr.
int RunAnalyze(const AnalyzeOptions& options);

}  // namespace strokeseg::cli
