/*
 * Looks up the same two calculation functions by number along two routes, one through the linked
 * table and one through a library loaded at run time.
 */
#include "plugin_under_test.h"

#include <stdexcept>

#include "plugin_loader.h"

#ifndef STROKESEG_LIBRARY_PATH
#error "STROKESEG_LIBRARY_PATH must name the built plug-in library"
#endif

namespace host = strokeseg::host;

PluginUnderTest LinkedPlugin() {
    const FuncTableEntry* table = StrokesegFuncTable();
    return {"linked", StrokesegFindFunc(table, STROKESEG_CALC_STROKES),
            StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS)};
}

PluginUnderTest LoadedSharedPlugin() {
    static host::LoadedPlugin plugin;
    static std::string error;
    // The static initialiser loads once; after a failure, every later call throws the same stored
    // error.
    static const bool loaded = host::LoadPlugin(STROKESEG_LIBRARY_PATH, &plugin, &error);
    if (!loaded) throw std::runtime_error(error);
    return {"loaded", host::FindFunction(plugin, STROKESEG_CALC_STROKES),
            host::FindFunction(plugin, STROKESEG_CALC_SEGMENTS)};
}
