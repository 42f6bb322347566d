// The plug-in loader of the host emulator, a stand-in for the terminal's
// formula engine: loads a plug-in library by path, obtains its function table
// through RegisterTdxFunc exactly as the terminal does, and calls functions
// by number with the CalcFunc frame. Needs nothing but the public header.
#pragma once

#include <strokeseg/strokeseg.h>

#include <cstdint>
#include <string>

namespace strokeseg::host {

struct LoadedPlugin {
    void* module = nullptr;                 // dlopen handle or HMODULE
    const FuncTableEntry* table = nullptr;  // as RegisterTdxFunc handed it out
    int entries = 0;                        // entries before the end entry
};

// Loads the library at path and checks its table: a 6-byte stride on 32-bit
// targets, nonzero numbers and addresses up to an all-zero end entry within
// STROKESEG_MAX_TABLE_ENTRIES. On failure returns false with a message in
// error and leaves nothing loaded.
bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error);

// The first entry with the given number, or null.
CalcFunc FindFunction(const LoadedPlugin& plugin, uint16_t funcNumber);

// Calls function funcNumber; false with a message when the table has no such
// function.
bool CallFunction(const LoadedPlugin& plugin, uint16_t funcNumber, int32_t dataLen, float* out,
                  const float* inA, const float* inB, const float* inC, std::string* error);

void UnloadPlugin(LoadedPlugin* plugin);

}  // namespace strokeseg::host
