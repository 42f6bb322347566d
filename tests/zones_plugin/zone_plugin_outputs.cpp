// zone_plugin_outputs LIBRARY OUT_FILE: loads a zones plug-in as the terminal
// does and writes the outputs of its four functions on every series of
// ZonePluginSeries to OUT_FILE, one 32-bit float per bar in x86 byte order,
// one series and function after the other. The native build's file and the
// DLL's under Wine must be the same to the bit.
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "plugin_loader.h"
#include "zone_plugin_series.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: zone_plugin_outputs LIBRARY OUT_FILE\n");
        return 2;
    }
    try {
        strokeseg::host::LoadedPlugin plugin;
        std::string error;
        if (!strokeseg::host::LoadPlugin(argv[1], &plugin, &error)) {
            std::fprintf(stderr, "zone_plugin_outputs: %s\n", error.c_str());
            return 1;
        }
        std::FILE* out = std::fopen(argv[2], "wb");
        if (out == nullptr) {
            std::fprintf(stderr, "zone_plugin_outputs: cannot write %s\n", argv[2]);
            return 1;
        }
        bool written = true;
        for (const ZoneSeries& s : ZonePluginSeries()) {
            const auto bars = static_cast<int32_t>(s.high.size());
            for (uint16_t function = 1; function <= 4; ++function) {
                std::vector<float> values(s.high.size());
                if (!strokeseg::host::CallFunction(plugin, function, bars, values.data(),
                                                   s.high.data(), s.low.data(), s.third.data(),
                                                   &error)) {
                    std::fprintf(stderr, "zone_plugin_outputs: %s\n", error.c_str());
                    return 1;
                }
                written = written && std::fwrite(values.data(), sizeof(float), values.size(),
                                                 out) == values.size();
            }
        }
        written = std::fclose(out) == 0 && written;
        strokeseg::host::UnloadPlugin(&plugin);
        if (!written) {
            std::fprintf(stderr, "zone_plugin_outputs: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zone_plugin_outputs: %s\n", error.what());
        return 1;
    }
    return 0;
}
