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

// What is read from an input whose size is not known in advance (a pipe, a
// device such as /dev/zero): more than this is refused, so that memory stays
// bounded. A regular file is read whole, whatever its size.
inline constexpr size_t kUnsizedInputLimit = size_t{256} << 20;

// Reads the file with as few reads as its size allows; false with
// "path: cannot read: reason". path is UTF-8 (wide names on Windows).
bool ReadFileBytes(const std::string& path, FileBytes* bytes, std::string* error);

}  // namespace strokeseg::readers
