// Chart inputs for the tests: a bundled price file or a generated random
// walk, analysed by the linked calculation core and laid out as the tool
// lays out its charts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "chart.h"
#include "price_history.h"

namespace strokeseg::chart {

// The bars of a bundled price file, read by the tool's readers, at most
// maxBars of them from the start, with strokes and segments.
ChartInput SampleFileChart(const std::string& path, size_t maxBars);

// `count` daily bars on consecutive weekdays from 2000-01-03: a fixed
// pseudo-random walk, with strokes and segments and a volume.
ChartInput RandomWalkChart(size_t count);

// The chart input of a history, analysed with the close as the third series.
ChartInput AnalysedChart(const std::string& title, const readers::PriceHistory& history);

// Ten bars with a top at bar 2 (high 14) and a bottom at bar 6 (low 8), as
// series only (no lists). The first and the last stroke value stand for the
// third input (100, 111) and lie far outside the prices: they must neither
// be drawn nor stretch the scale.
ChartInput TenBarFixture();

// Full path of a file in the project's data folder.
std::string DataFile(const std::string& name);

}  // namespace strokeseg::chart
