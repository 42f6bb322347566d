/*
 * Turns the tool's CSV text into rows and float columns, and computes strokes and segments in the
 * test process to compare them with. Text goes through SplitCsv, then ColumnFloats picks a column
 * by its header name and converts each cell with CellFloat. Malformed input is recorded as a test
 * failure and the helpers still return, so callers may get fewer values than there are rows.
 */
#include "tool_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <sstream>

#include "support/plugin_under_test.h"

CsvRows SplitCsv(const std::string& text) {
    CsvRows rows;
    std::stringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        std::vector<std::string> cells;
        std::stringstream cellStream(line);
        std::string cell;
        while (std::getline(cellStream, cell, ',')) cells.push_back(cell);
        // getline yields no cell after a final comma: "a,b," gives a and b, and the empty third
        // cell is added here.
        if (!line.empty() && line.back() == ',') cells.emplace_back();
        rows.push_back(cells);
    }
    return rows;
}

float CellFloat(const std::string& cell) {
    float value = 0.0f;
    // from_chars ignores the locale and stops at the first character that does not fit. For "1.5x"
    // it reads 1.5 but ends before the x, which the check on ptr catches.
    const auto result = std::from_chars(cell.data(), cell.data() + cell.size(), value);
    EXPECT_TRUE(result.ec == std::errc() && result.ptr == cell.data() + cell.size())
        << "not a float: '" << cell << "'";
    return value;
}

std::vector<float> ColumnFloats(const CsvRows& rows, const std::string& name) {
    std::vector<float> values;
    if (rows.empty()) {
        ADD_FAILURE() << "no rows";
        return values;
    }
    const auto column =
        static_cast<size_t>(std::find(rows[0].begin(), rows[0].end(), name) - rows[0].begin());
    // find returns end() for an unknown name, which makes the index equal to the header's size.
    if (column == rows[0].size()) {
        ADD_FAILURE() << "no column " << name;
        return values;
    }
    for (size_t r = 1; r < rows.size(); ++r) {
        if (column >= rows[r].size()) {
            ADD_FAILURE() << "row " << r << " is short";
            return values;
        }
        values.push_back(CellFloat(rows[r][column]));
    }
    return values;
}

// low and third must be at least as long as high, whose size is the bar count passed to the core.
CoreResult AnalyseWithCore(const std::vector<float>& high, const std::vector<float>& low,
                           const std::vector<float>& third) {
    const PluginUnderTest core = LinkedPlugin();
    CoreResult result{std::vector<float>(high.size()), std::vector<float>(high.size())};
    const auto n = static_cast<int32_t>(high.size());
    core.strokes(n, result.strokes.data(), high.data(), low.data(), third.data());
    // Needs the strokes just computed as its first input, so the order of the two calls matters.
    core.segments(n, result.segments.data(), result.strokes.data(), low.data(), third.data());
    return result;
}
