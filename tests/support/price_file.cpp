/*
 * Reads sample price files into parallel high, low and close series, one element per data row. The
 * folder listing supplies the paths, and each file is then parsed row by row. A short row or a bad
 * cell throws with path and line number instead of being skipped, so the three series stay equally
 * long.
 */
#include "price_file.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#ifndef STROKESEG_DATA_DIR
#error "STROKESEG_DATA_DIR must name the sample data folder"
#endif

namespace {

float ParseCell(const std::string& line, size_t begin, size_t end, const std::string& where) {
    float value = 0.0f;
    const auto result = std::from_chars(line.data() + begin, line.data() + end, value);
    // The number must fill the whole cell: an empty cell, "4x" or a leading space throws.
    if (result.ec != std::errc() || result.ptr != line.data() + end) {
        throw std::runtime_error(where + ": not a number");
    }
    return value;
}

}  // namespace

PriceSeries ReadSamplePrices(const std::string& path) {
    std::ifstream file(path);
    if (!file) throw std::runtime_error(path + ": cannot open");
    PriceSeries prices;
    std::string line;
    std::getline(file, line);  // header: date,open,high,low,close,volume
    for (int number = 2; std::getline(file, line); ++number) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        // Comma positions bound the cells: in "d,1,4,0.5,2,900" they are 1, 3, 5, 9 and 11, so
        // high is the text between 3 and 5. Close ends at the fifth comma, hence the minimum of
        // five.
        size_t cuts[6];
        size_t found = 0;
        for (size_t i = 0; i < line.size() && found < 6; ++i) {
            if (line[i] == ',') cuts[found++] = i;
        }
        if (found < 5) throw std::runtime_error(path + ":" + std::to_string(number) + ": too few columns");
        const std::string where = path + ":" + std::to_string(number);
        prices.high.push_back(ParseCell(line, cuts[1] + 1, cuts[2], where));
        prices.low.push_back(ParseCell(line, cuts[2] + 1, cuts[3], where));
        prices.close.push_back(ParseCell(line, cuts[3] + 1, cuts[4], where));
    }
    return prices;
}

std::vector<std::string> SamplePriceFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(STROKESEG_DATA_DIR)) {
        if (entry.path().extension() == ".csv") files.push_back(entry.path().string());
    }
    // Directory iteration has no specified order; sorting makes runs repeatable.
    std::sort(files.begin(), files.end());
    return files;
}
