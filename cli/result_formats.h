// The analysis of one file as CSV and as JSON text.
#pragma once

#include <string>

#include "chunked_text.h"
#include "price_analysis.h"
#include "price_history.h"

namespace strokeseg::cli {

// date[,time],open,high,low,close,stroke,segment,kind (top or bottom for a
// stroke endpoint, empty elsewhere); prices and results as the
// shortest text that reads back as the same float.
void WriteAnalysisCsv(const readers::PriceHistory& history, const Analysis& analysis,
                      ChunkedText* csv);

// The same rows as objects, plus the lists of stroke endpoints and segment
// extremes (bar, date, kind, value) and the zones (see ZonesJson).
void WriteAnalysisJson(const std::string& fileName, const readers::PriceHistory& history,
                       const Analysis& analysis, ThirdSeries third, ChunkedText* json);

// The bar's index, then its date (and time) as CSV cells; empty cells for
// -1.
void AppendBarCells(const readers::PriceHistory& history, int32_t bar, std::string* csv);

// The label of bar b: its date, and its time for intraday bars.
std::string BarLabel(const readers::PriceHistory& history, size_t b);

const char* ThirdSeriesName(ThirdSeries third);

}  // namespace strokeseg::cli
