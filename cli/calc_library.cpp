/*
 * Finds the two calculation functions and keeps the library behind them loaded for as long as a
 * CalcLibrary lives. OpenCalcLibrary clears the object, picks a source from the path and the
 * build, and has TakeFunctions look up both functions in that source's table. Function pointers
 * taken from a plug-in are valid only while it stays loaded, so a reopen or the destructor ends
 * their use.
 */
#include "calc_library.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
#endif

#ifndef STROKESEG_INSTALL_LIBDIR
#define STROKESEG_INSTALL_LIBDIR "lib"
#endif

namespace strokeseg::cli {

namespace {

#if defined(_WIN32)
const char* const kLibraryName = "strokeseg.dll";
#elif defined(__APPLE__)
const char* const kLibraryName = "libstrokeseg.dylib";
#else
const char* const kLibraryName = "libstrokeseg.so";
#endif

std::filesystem::path ExecutablePath() {
#if defined(_WIN32)
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, path, MAX_PATH);
    // GetModuleFileNameA returns the buffer size when the path did not fit, so a length of
    // MAX_PATH means a cut path and counts as a failure.
    if (length == 0 || length == MAX_PATH) return {};
    return std::filesystem::path(std::string(path, length));
#else
    std::error_code error;
    // Where there is no /proc, as on macOS, this sets error; the empty path then makes
    // LibraryNextToExecutable fall back on the bare file name.
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
#endif
}

// Both functions from table, or false with a message and neither.
bool TakeFunctions(const FuncTableEntry* table, CalcLibrary* library, std::string* error) {
    library->strokes = StrokesegFindFunc(table, STROKESEG_CALC_STROKES);
    library->segments = StrokesegFindFunc(table, STROKESEG_CALC_SEGMENTS);
    if (library->strokes != nullptr && library->segments != nullptr) return true;
    // One of the two may have been found; both are cleared so that a caller does not see half a
    // pair.
    library->strokes = library->segments = nullptr;
    *error = library->source + ": the function table lacks function 1 or function 2";
    return false;
}

}  // namespace

std::string LibraryNextToExecutable() {
    const std::filesystem::path executable = ExecutablePath();
    if (executable.empty()) return kLibraryName;
    const std::filesystem::path beside = executable.parent_path() / kLibraryName;
    std::error_code code;
    if (std::filesystem::exists(beside, code)) return beside.string();
    // Installed, the tool is in bin and the library in lib.
    const std::filesystem::path installed =
        executable.parent_path().parent_path() / STROKESEG_INSTALL_LIBDIR / kLibraryName;
    // With neither file there, the path beside the executable is returned and is the one that the
    // load then tries.
    return std::filesystem::exists(installed, code) ? installed.string() : beside.string();
}

CalcLibrary::~CalcLibrary() { host::UnloadPlugin(&plugin); }

bool OpenCalcLibrary(const std::string& path, CalcLibrary* library, std::string* error) {
    host::UnloadPlugin(&library->plugin);
    library->strokes = library->segments = nullptr;
    library->named = !path.empty();
#if defined(STROKESEG_CLI_LINKED_CORE)
    if (path.empty()) {
        library->source = "linked core";
        const FuncTableEntry* table = StrokesegFuncTable();
        if (table == nullptr) {
            *error = "the linked core's RegisterTdxFunc handed out no table";
            return false;
        }
        return TakeFunctions(table, library, error);
    }
#endif
    library->source = path.empty() ? LibraryNextToExecutable() : path;
    if (!host::LoadPlugin(library->source, &library->plugin, error)) {
        if (path.empty()) {
            *error += std::string("; strokeseg looks for ") + kLibraryName +
                      " beside itself and in ../" STROKESEG_INSTALL_LIBDIR
                      "; give its place with --library";
        }
        return false;
    }
    if (TakeFunctions(library->plugin.table, library, error)) return true;
    // The table belongs to the plug-in, so unloading has to wait until TakeFunctions is done with
    // it.
    host::UnloadPlugin(&library->plugin);
    return false;
}

}  // namespace strokeseg::cli
