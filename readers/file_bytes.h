// The whole of a file in memory, for the price readers.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace strokeseg::readers {

struct FileBytes {
    std::unique_ptr<char[]> data;
    size_t size = 0;

    std::string_view View() const { return {data.get(), size}; }
};

// Reads the file with as few reads as its size allows; false with
// "path: cannot read: reason".
bool ReadFileBytes(const std::string& path, FileBytes* bytes, std::string* error);

}  // namespace strokeseg::readers
