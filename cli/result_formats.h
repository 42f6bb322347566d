// The analysis of one file as CSV and as JSON text.
#pragma once

#include <string>

#include "analysis.h"
#include "price_history.h"

// date[,time],open,high,low,close,stroke,segment; prices and results as the
// shortest text that reads back as the same float.
std::string AnalysisCsv(const PriceHistory& history, const Analysis& analysis);

// The same rows as objects, plus the lists of stroke endpoints and segment
// extremes (bar, date, kind, value).
std::string AnalysisJson(const std::string& fileName, const PriceHistory& history,
                         const Analysis& analysis, ThirdSeries third);

// The label of bar b: its date, and its time for intraday bars.
std::string BarLabel(const PriceHistory& history, size_t b);

const char* ThirdSeriesName(ThirdSeries third);
