// write_reference_outputs OUT_DIR: runs the native build's plug-in, loaded
// like the terminal loads it, on every sample price history and writes both
// functions' outputs into OUT_DIR (see reference_files.h). The Windows
// build's test host compares the DLL's outputs with these files.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <vector>

#include "reference_files.h"
#include "support/plugin_under_test.h"
#include "support/price_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: write_reference_outputs OUT_DIR\n");
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        const PluginUnderTest plugin = LoadedSharedPlugin();
        const std::vector<std::string> files = SamplePriceFiles();
        if (files.empty()) {
            std::fprintf(stderr, "write_reference_outputs: no sample price files\n");
            return 1;
        }
        for (const std::string& file : files) {
            const PriceSeries prices = ReadSamplePrices(file);
            const auto bars = static_cast<int32_t>(prices.high.size());
            std::vector<float> strokes(prices.high.size()), segments(prices.high.size());
            plugin.strokes(bars, strokes.data(), prices.high.data(), prices.low.data(),
                           prices.close.data());
            plugin.segments(bars, segments.data(), strokes.data(), nullptr, nullptr);
            for (const auto& [function, values] :
                 {std::pair{"strokes", &strokes}, std::pair{"segments", &segments}}) {
                const std::string path = ReferencePath(argv[1], file, function);
                if (!WriteFloats(path, *values)) {
                    std::fprintf(stderr, "write_reference_outputs: cannot write %s\n",
                                 path.c_str());
                    return 1;
                }
            }
            std::printf("%s: %d bars\n", file.c_str(), bars);
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "write_reference_outputs: %s\n", error.what());
        return 1;
    }
    return 0;
}
