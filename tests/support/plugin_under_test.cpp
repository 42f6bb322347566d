/*
 * Hands tests the two functions either from the table linked into the program or from the library
 * loaded at run time.
 */
#include "plugin_under_test.h"

#include <stdexcept>

#include "plugin_host.h"

#ifndef STROKESEG_LIBRARY_PATH
#error "STROKESEG_LIBRARY_PATH must name the built plug-in library"
#endif

PluginUnderTest LinkedPlugin() {
    const FuncTableEntry* table = nullptr;
    RegisterTdxFunc(&table);
    return {"linked", table[0].funcAddress, table[1].funcAddress};
}

PluginUnderTest LoadedSharedPlugin() {
    // The statics make the load happen once and keep its outcome, so later calls reuse the plugin
    // or throw the same error.
    static LoadedPlugin plugin;
    static std::string error;
    static const bool loaded = LoadPlugin(STROKESEG_LIBRARY_PATH, &plugin, &error);
    if (!loaded) throw std::runtime_error(error);
    return {"loaded", FindFunction(plugin, 1), FindFunction(plugin, 2)};
}
