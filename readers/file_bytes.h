// A file's bytes for the price readers: the whole of it in memory, or, for
// text, a piece at a time from the open file.
#pragma once

#include <cstddef>
#include <cstdint>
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

// Text that a reader goes through line by line: bytes already in memory, or
// a regular file read at the places asked for, so that only the pieces in
// use are in memory. Moved, not copied; the file is closed with it.
class TextSource {
  public:
    // The bytes of text, which must outlive the source.
    explicit TextSource(std::string_view text) : text_(text) {}
    TextSource(TextSource&& other) noexcept;
    TextSource& operator=(TextSource&& other) noexcept;
    TextSource(const TextSource&) = delete;
    TextSource& operator=(const TextSource&) = delete;
    ~TextSource();

    // A regular file opened for pieces, anything else (a pipe, a device)
    // read whole into *held as ReadFileBytes reads it; false with ReadFileBytes'
    // messages.
    static bool Open(const std::string& path, FileBytes* held, TextSource* source,
                     std::string* error);

    // The whole text when it is in memory, null data otherwise.
    std::string_view InMemory() const { return text_; }

    // Up to size bytes from offset on into into: the count, 0 at the end, or
    // -1 with "path: cannot read: reason" in *error.
    long long ReadAt(uint64_t offset, char* into, size_t size, std::string* error) const;

    // How large the pieces are that a reader asks for.
    size_t PieceSize() const { return pieceSize_; }
    void SetPieceSize(size_t size) { pieceSize_ = size < 1 ? 1 : size; }

  private:
    TextSource() = default;

    std::string_view text_;
    int fd_ = -1;
    std::string path_;
    size_t pieceSize_ = size_t{1} << 20;
};

}  // namespace strokeseg::readers
