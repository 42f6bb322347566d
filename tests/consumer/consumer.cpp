// Strokes and segments of a price file, in C++:
//
//   consumer_cpp PRICES.csv
//
// PRICES.csv has the header date,open,high,low,close,volume. Prints one line
// per bar: bar, stroke mark, segment line.
#include <strokeseg/strokeseg.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Collects the high, low and close columns in three parallel vectors, finds both functions in the
// library's table and chains them: the marks written by the first call are the first input of the
// second. The exit status is 2 for a wrong argument count and 1 when either lookup returns null.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: consumer_cpp PRICES.csv\n");
        return 2;
    }
    std::ifstream file(argv[1]);
    std::vector<float> high, low, close;
    std::string line, date, open;
    std::getline(file, line);  // header
    while (std::getline(file, line)) {
        std::istringstream cells(line);
        std::string h, l, c;
        // The cells are read left to right and reading stops at the first missing one, so a short
        // row adds nothing and the three vectors stay equal in length.
        if (std::getline(cells, date, ',') && std::getline(cells, open, ',') &&
            std::getline(cells, h, ',') && std::getline(cells, l, ',') &&
            std::getline(cells, c, ',')) {
            high.push_back(std::stof(h));
            low.push_back(std::stof(l));
            close.push_back(std::stof(c));
        }
    }

    const FuncTableEntry* table = StrokesegFuncTable();
    CalcFunc strokes = StrokesegFindFunc(table, STROKESEG_CALC_STROKES);
    CalcFunc segments = StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS);
    if (strokes == nullptr || segments == nullptr) return 1;

    const auto bars = static_cast<int32_t>(high.size());
    std::vector<float> marks(high.size()), segmentLine(high.size());
    strokes(bars, marks.data(), high.data(), low.data(), close.data());
    // Must follow the stroke call, which fills marks. The segment function works from the marks
    // alone, so its other two inputs can be null.
    segments(bars, segmentLine.data(), marks.data(), nullptr, nullptr);
    for (int32_t i = 0; i < bars; ++i) {
        std::printf("%d %.9g %.9g\n", i, static_cast<double>(marks[i]),
                    static_cast<double>(segmentLine[i]));
    }
    return 0;
}
