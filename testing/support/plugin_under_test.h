// The two ways the tests reach the calculation functions: straight through
// the function table of the statically linked core, or through the built
// shared library loaded by the host emulator, the path the terminal takes.
#pragma once

#include <strokeseg/strokeseg.h>

#include <string>

struct PluginUnderTest {
    std::string name;
    CalcFunc strokes = nullptr;
    CalcFunc segments = nullptr;
};

PluginUnderTest LinkedPlugin();
PluginUnderTest LoadedSharedPlugin();  // stays loaded for the whole test run
