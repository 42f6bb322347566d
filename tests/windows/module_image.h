// What a host can learn about a loaded DLL from its PE headers in memory.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

struct ModuleSection {
    std::string name;
    uintptr_t begin = 0;           // first byte in memory
    uintptr_t end = 0;             // one past the last byte
    uint32_t characteristics = 0;  // IMAGE_SCN_* flags
};

// The section of module that holds address; false when no section does.
bool FindSection(HMODULE module, const void* address, ModuleSection* section);

// The address at which the platform enters the DLL (DllMain's caller).
const void* EntryPoint(HMODULE module);
