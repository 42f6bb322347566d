// Writes the chart of a price file, or of a generated random walk, as SVG and
// HTML: write_sample_chart (FILE | --walk BARS) OUT.svg OUT.html [MAX_BARS]
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>

#include "chart.h"
#include "sample_charts.h"

namespace {

namespace chart = strokeseg::chart;

// Binary mode keeps line ends as they are. A failed open or write leaves the stream in a failed
// state, so the one check after the flush catches either.
void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream file(path, std::ios::binary);
    file << text;
    if (!file.flush()) throw std::runtime_error(path + ": cannot write");
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const std::string source = argc > 1 ? argv[1] : "";
        const bool generated = source == "--walk";
        // Index of OUT.svg: 2 after FILE, 3 after --walk BARS. OUT.html follows it, so argc must
        // be at least first + 2.
        const int first = generated ? 3 : 2;
        if (argc < first + 2) {
            std::fprintf(stderr,
                         "usage: %s (FILE | --walk BARS) OUT.svg OUT.html "
                         "[MAX_BARS]\n",
                         argv[0]);
            return 2;
        }
        // Without MAX_BARS the limit is SIZE_MAX, which no history exceeds, so the file is used
        // whole.
        const size_t maxBars =
            argc > first + 2 ? std::strtoul(argv[first + 2], nullptr, 10) : SIZE_MAX;
        const size_t bars = generated ? std::strtoul(argv[2], nullptr, 10) : 0;
        const chart::ChartInput input =
            generated ? chart::RandomWalkChart(bars) : chart::SampleFileChart(source, maxBars);
        WriteFile(argv[first], chart::RenderChartSvg(input));
        WriteFile(argv[first + 1], chart::RenderChartHtml(input));
        return 0;
    } catch (const std::exception& error) {
        // Reading, analysis and writing failures end here with exit code 1; a wrong argument count
        // has already returned 2.
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}
