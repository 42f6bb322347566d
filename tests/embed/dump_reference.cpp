// Writes the C++ side's results as JSON for the Python tests: the case table
// with its expected outputs, and both functions' outputs on every sample
// price file as the statically linked core computes them, with the segment
// extremes before the line fill joins them. Floats are written
// as their 32-bit patterns so that nothing is lost on the way.
//
//   dump_reference OUTPUT.json
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "segments/segments.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"

namespace {

std::string Quoted(const std::string& text) {
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') quoted += '\\';
        quoted += c;
    }
    return quoted + "\"";
}

std::string Bits(const std::vector<float>& series) {
    std::string text = "[";
    for (size_t i = 0; i < series.size(); ++i) {
        uint32_t bits = 0;
        std::memcpy(&bits, &series[i], sizeof bits);
        text += (i ? "," : "") + std::to_string(bits);
    }
    return text + "]";
}

std::vector<float> Run(CalcFunc function, const std::vector<float>& a, const std::vector<float>& b,
                       const std::vector<float>& c) {
    std::vector<float> out(a.size());
    function(static_cast<int32_t>(a.size()), out.data(), a.data(), b.data(), c.data());
    return out;
}

// The segment extremes alone: the line series before the fill between them.
std::vector<float> SegmentExtremes(const std::vector<float>& marks) {
    std::vector<strokeseg::StrokeRecord> strokes(marks.size() + 1);
    std::vector<float> out(marks.size(), 0.0f);
    const int32_t markCount = strokeseg::BuildStrokeTable(static_cast<int32_t>(marks.size()),
                                                          marks.data(), strokes.data());
    strokeseg::MarkSegmentEndpoints(strokes.data(), markCount, out.data());
    return out;
}

// A seeded random walk on a grid of quarters: equal highs and lows, inside
// bars and segment tops below the bottom before them all occur.
PriceSeries RandomWalk(unsigned seed, size_t length) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> step(-3, 3), width(0, 4);
    PriceSeries walk;
    int level = 400;
    for (size_t i = 0; i < length; ++i) {
        level = std::max(level + step(rng), 10);
        const float high = static_cast<float>(level) * 0.25f;
        walk.high.push_back(high);
        walk.low.push_back(high - static_cast<float>(width(rng)) * 0.25f);
        walk.close.push_back(high);
    }
    return walk;
}

std::string FileEntry(const PluginUnderTest& linked, const std::string& name,
                      const PriceSeries& prices) {
    const std::vector<float> marks = Run(linked.strokes, prices.high, prices.low, prices.close);
    const std::vector<float> line = Run(linked.segments, marks, marks, marks);
    return std::string("{\"name\":") + Quoted(name) + ",\"high\":" + Bits(prices.high) +
           ",\"low\":" + Bits(prices.low) + ",\"close\":" + Bits(prices.close) +
           ",\"strokes\":" + Bits(marks) + ",\"segments\":" + Bits(line) +
           ",\"segment_extremes\":" + Bits(SegmentExtremes(marks)) + "}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: dump_reference OUTPUT.json\n");
        return 2;
    }
    const PluginUnderTest linked = LinkedPlugin();
    std::string json = "{\"stroke_cases\":[";
    const char* separator = "";
    for (const StrokeCase& c : StrokeCases()) {
        json += separator + std::string("{\"name\":") + Quoted(c.name) +
                ",\"high\":" + Bits(c.high) + ",\"low\":" + Bits(c.low) +
                ",\"third\":" + Bits(ThirdSeries(c)) + ",\"out\":" + Bits(c.out) + "}";
        separator = ",\n";
    }
    json += "],\n\"segment_cases\":[";
    separator = "";
    for (const SegmentCase& c : SegmentCases()) {
        json += separator + std::string("{\"name\":") + Quoted(c.name) +
                ",\"marks\":" + Bits(c.marks) + ",\"out\":" + Bits(c.out) + "}";
        separator = ",\n";
    }
    json += "],\n\"files\":[";
    separator = "";
    for (const std::string& file : SamplePriceFiles()) {
        json += separator + FileEntry(linked, std::filesystem::path(file).filename().string(),
                                      ReadSamplePrices(file));
        separator = ",\n";
    }
    json += "],\n\"walks\":[";
    separator = "";
    for (unsigned seed = 1; seed <= 40; ++seed) {
        json +=
            separator + FileEntry(linked, "walk " + std::to_string(seed), RandomWalk(seed, 1500));
        separator = ",\n";
    }
    json += "]}\n";

    std::ofstream output(argv[1], std::ios::binary);
    output << json;
    if (!output.flush()) {
        std::fprintf(stderr, "dump_reference: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
