// Reading back what strokeseg wrote, and the same analysis done in the test
// process through the linked core's RegisterTdxFunc.
#pragma once

#include <string>
#include <vector>

using CsvRows = std::vector<std::vector<std::string>>;

// Plain comma-separated lines without quotes, the header included.
CsvRows SplitCsv(const std::string& text);

// The whole cell as a float; fails the test for anything else.
float CellFloat(const std::string& cell);

// The column of the given name as floats, the header skipped.
std::vector<float> ColumnFloats(const CsvRows& rows, const std::string& name);

struct CoreResult {
    std::vector<float> strokes;
    std::vector<float> segments;
};

// Functions 1 and 2 of the core linked into the test, found through
// RegisterTdxFunc and the function table.
CoreResult AnalyseWithCore(const std::vector<float>& high, const std::vector<float>& low,
                           const std::vector<float>& third);
