/*
 * Provides calculation functions 1 and 2 from a linked core or a plug-in library.
 * OpenAnalysisLibrary picks the source, gets its function table and lets TakeFunctions look both
 * up; lacking either is a failure, and a plug-in loaded for the attempt is unloaded again. The
 * function pointers may be used until CloseAnalysisLibrary.
 */
#include "analysis_library.h"

#include <filesystem>

#if defined(_WIN32)
#include <windows.h>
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
    // A length of MAX_PATH means that the path was cut short, so it counts as not found, just like
    // 0.
    if (length == 0 || length == MAX_PATH) return {};
    return std::filesystem::path(std::string(path, length));
#else
    std::error_code error;
    std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::path() : path;
#endif
}

bool TakeFunctions(AnalysisLibrary* library, std::string* error) {
    // The error text below names library->source, so callers set it beforehand.
    library->strokes = FindFunction(library->plugin, 1);
    library->segments = FindFunction(library->plugin, 2);
    if (library->strokes != nullptr && library->segments != nullptr) return true;
    *error = library->source + ": the function table lacks function 1 or function 2";
    return false;
}

}  // namespace

std::string LibraryNextToExecutable() {
    const std::filesystem::path executable = ExecutablePath();
    if (executable.empty()) return kLibraryName;
    return (executable.parent_path() / kLibraryName).string();
}

bool OpenAnalysisLibrary(const std::string& path, AnalysisLibrary* library, std::string* error) {
    *library = AnalysisLibrary{};
#if defined(STROKESEG_CLI_LINKED_CORE)
    if (path.empty()) {
        const FuncTableEntry* table = nullptr;
        if (RegisterTdxFunc(&table) != 1 || table == nullptr) {
            *error = "the linked core's RegisterTdxFunc handed out no table";
            return false;
        }
        // The table ends with an entry of number 0 and null address, which is not counted: two
        // functions and the end entry give 2.
        int entries = 0;
        while (table[entries].funcNumber != 0 || table[entries].funcAddress != nullptr) ++entries;
        library->plugin.table = table;
        library->plugin.entries = entries;
        library->source = "linked core";
        return TakeFunctions(library, error);
    }
#endif
    library->source = path.empty() ? LibraryNextToExecutable() : path;
    if (!LoadPlugin(library->source, &library->plugin, error)) return false;
    if (TakeFunctions(library, error)) return true;
    CloseAnalysisLibrary(library);
    return false;
}

void CloseAnalysisLibrary(AnalysisLibrary* library) {
    // Unloading comes first because the reset drops what plugin holds; the reset also clears the
    // function pointers, which must not be called once their library is gone.
    UnloadPlugin(&library->plugin);
    *library = AnalysisLibrary{};
}

}  // namespace strokeseg::cli
