// Chart inputs for the tests: a bundled price file or a generated random
// walk, analysed by the linked calculation core.
#pragma once

#include <cstddef>
#include <string>

#include "chart.h"

// The bars of a bundled CSV (date,open,high,low,close,volume), at most
// maxBars of them from the start, with strokes and segments.
ChartInput SampleFileChart(const std::string& path, size_t maxBars);

// `count` daily bars on consecutive weekdays from 2000-01-03: a fixed
// pseudo-random walk, with strokes and segments.
ChartInput RandomWalkChart(size_t count);

// Fills strokes (third input: the close) and segments from the bars, through
// the core's function table.
void Analyse(ChartInput& input);

// Full path of a file in the project's data folder.
std::string DataFile(const std::string& name);
