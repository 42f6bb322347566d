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
// extremes (bar, date, kind, value, provisional) and the zones (see ZonesJson).
void WriteAnalysisJson(const std::string& fileName, const readers::PriceHistory& history,
                       const Analysis& analysis, ThirdSeries third, ChunkedText* json);

// The bar's index, then its date (and time) as CSV cells; empty cells for
// -1.
void AppendBarCells(const readers::PriceHistory& history, int32_t bar, std::string* csv);

// The header line of WriteAnalysisCsv, with its line break.
const char* AnalysisCsvHeader(bool intraday);

// Whether a result goes out as JSON: with --json or for an output named
// .json, CSV otherwise. An output named as a chart, or a CSV that --json
// contradicts, is a usage error (false with a message) rather than a file
// of the wrong kind.
bool ChooseJson(const std::string& output, bool jsonAsked, bool* json, std::string* error);

// A JSON string of text. A file name need not be UTF-8 (on Linux it is any
// bytes); each byte that is not part of a UTF-8 character becomes U+FFFD,
// so that the document stays valid JSON.
std::string JsonString(const std::string& text);

// The label of bar b: its date, and its time for intraday bars.
std::string BarLabel(const readers::PriceHistory& history, size_t b);

const char* ThirdSeriesName(ThirdSeries third);

}  // namespace strokeseg::cli
