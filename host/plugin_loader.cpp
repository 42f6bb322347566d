/*
 * Opens a shared library at run time, asks it for its table of numbered functions and calls them
 * by number. The differences between Windows and other systems are confined to three helpers that
 * open a library, find a symbol and close the library. A LoadedPlugin carries the handle and the
 * table from one step to the next: loading fills it, lookups and calls read it, and unloading
 * closes the handle and clears it. The table comes from the library, so neither it nor a function
 * found in it may be used after unloading.
 */
#include "plugin_loader.h"

#include <cstring>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#include <sys/stat.h>
#endif

namespace strokeseg::host {

namespace {

using RegisterFunc = int32_t(STROKESEG_CDECL*)(const FuncTableEntry**);

#if defined(_WIN32)
void* OpenLibrary(const std::string& path, std::string* error) {
    // A bare file name would make LoadLibrary search the system folders.
    const bool hasFolder = path.find_first_of("/\\:") != std::string::npos;
    // A bare x.dll becomes .\x.dll. A colon counts as a folder too, so a path with a drive letter
    // stays as it is.
    const std::string explicitPath = hasFolder ? path : ".\\" + path;
    HMODULE module = LoadLibraryA(explicitPath.c_str());
    if (module == nullptr) {
        // Read at once, because the file check that follows can overwrite the last error.
        const DWORD code = GetLastError();
        // Error 126 also means that the file is there but a DLL it imports is not.
        const bool exists = GetFileAttributesA(explicitPath.c_str()) != INVALID_FILE_ATTRIBUTES;
        *error = "cannot load " + path + ": " +
                 (!exists ? std::string("file not found")
                  : code == ERROR_MOD_NOT_FOUND
                      ? "a DLL that it imports is missing (Windows error 126)"
                      : "not a loadable library (Windows error " + std::to_string(code) + ")");
    }
    return module;
}
void* FindSymbol(void* module, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(module), name));
}
void CloseLibrary(void* module) { FreeLibrary(static_cast<HMODULE>(module)); }
#else
void* OpenLibrary(const std::string& path, std::string* error) {
    struct stat info {};
    // Checked before loading so that a missing file gets its own message rather than the general
    // one for load failures.
    if (stat(path.c_str(), &info) != 0) {
        *error = "cannot load " + path + ": file not found";
        return nullptr;
    }
    // A path without a slash would make dlopen search the system folders.
    const std::string explicitPath = path.find('/') == std::string::npos ? "./" + path : path;
    // RTLD_NOW resolves all symbols here, so an unresolved one fails the load and not a later
    // call. RTLD_LOCAL keeps the library's symbols from serving libraries loaded later.
    void* module = dlopen(explicitPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char* reason = dlerror();
        *error = "cannot load " + path + ": not a loadable library (" +
                 (reason != nullptr ? reason : "unknown reason") + ")";
    }
    return module;
}
void* FindSymbol(void* module, const char* name) { return dlsym(module, name); }
void CloseLibrary(void* module) { dlclose(module); }
#endif

}  // namespace

// The result is cleared first and filled only after the last check, so a failed load leaves a null
// handle that UnloadPlugin skips.
bool LoadPlugin(const std::string& path, LoadedPlugin* plugin, std::string* error) {
    *plugin = LoadedPlugin{};
    void* module = OpenLibrary(path, error);
    if (module == nullptr) return false;

    // Every failure after the library is open must return through this, or the handle would leak.
    auto fail = [&](const std::string& message) {
        *error = path + ": " + message;
        CloseLibrary(module);
        return false;
    };

    void* symbol = FindSymbol(module, "RegisterTdxFunc");
    if (symbol == nullptr) return fail("no export RegisterTdxFunc");
    RegisterFunc registerFunc;
    // Copies the bits of the address, as C++ does not guarantee a cast from an object pointer to a
    // function pointer.
    std::memcpy(&registerFunc, &symbol, sizeof registerFunc);

    const FuncTableEntry* table = nullptr;
    if (registerFunc(&table) != 1) return fail("RegisterTdxFunc returned 0 for an empty slot");
    if (table == nullptr) return fail("RegisterTdxFunc returned 1 but left the slot null");

    // With 4-byte pointers an entry takes 2 + 4 = 6 bytes, with 8-byte pointers 10; padding would
    // shift every entry after the first.
    static_assert(sizeof(FuncTableEntry) == sizeof(uint16_t) + sizeof(CalcFunc),
                  "the host reads the table at the packed stride");
    const int32_t entries = StrokesegTableEntries(table);
    if (entries < 0) return fail("function table has a malformed entry or no all-zero end entry");

    plugin->module = module;
    plugin->table = table;
    plugin->entries = entries;
    return true;
}

CalcFunc FindFunction(const LoadedPlugin& plugin, uint16_t funcNumber) {
    return StrokesegFindFunc(plugin.table, funcNumber);
}

bool CallFunction(const LoadedPlugin& plugin, uint16_t funcNumber, int32_t dataLen, float* out,
                  const float* inA, const float* inB, const float* inC, std::string* error) {
    CalcFunc function = FindFunction(plugin, funcNumber);
    if (function == nullptr) {
        *error = "the plug-in has no function number " + std::to_string(funcNumber);
        return false;
    }
    // The buffers are passed on unchecked, and true means only that the function was found and
    // called.
    function(dataLen, out, inA, inB, inC);
    return true;
}

void UnloadPlugin(LoadedPlugin* plugin) {
    if (plugin->module != nullptr) CloseLibrary(plugin->module);
    *plugin = LoadedPlugin{};
}

}  // namespace strokeseg::host
