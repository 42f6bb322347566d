/*
 * Gives the caller either both function pointers with the library still loaded, to be unloaded
 * when done, or false with nothing left loaded.
 */
#include "plugin_functions.h"

#include <cstdio>
#include <string>

namespace host = strokeseg::host;

bool LoadPluginFunctions(const char* program, const char* path, PluginFunctions* functions) {
    std::string error;
    if (!host::LoadPlugin(path, &functions->plugin, &error)) {
        std::fprintf(stderr, "%s: %s\n", program, error.c_str());
        return false;
    }
    functions->strokes = host::FindFunction(functions->plugin, STROKESEG_CALC_STROKES);
    functions->segments = host::FindFunction(functions->plugin, STROKESEG_CALC_SEGMENTS);
    // One pointer may be set even so; it leads into the library unloaded below and must not be
    // called.
    if (functions->strokes == nullptr || functions->segments == nullptr) {
        std::fprintf(stderr, "%s: %s: functions 1 and 2 are not both in its table\n", program,
                     path);
        host::UnloadPlugin(&functions->plugin);
        return false;
    }
    return true;
}
