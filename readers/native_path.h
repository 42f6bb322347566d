// File names are UTF-8 everywhere in the program. std::filesystem would take
// a narrow name in the system's code page on Windows, so names go through
// these two; the wide name of a path is PathOf(name).wstring().
#pragma once

#include <filesystem>
#include <string>

namespace strokeseg::readers {

inline std::filesystem::path PathOf(const std::string& utf8) {
    return std::filesystem::u8path(utf8);
}

inline std::string Utf8Name(const std::filesystem::path& path) { return path.u8string(); }

}  // namespace strokeseg::readers
