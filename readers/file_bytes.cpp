/*
 * Opens files by path and hands their bytes over either as one buffer or through a source read at
 * chosen offsets. A small set of descriptor calls, written once for Windows and once for POSIX,
 * lets the rest ignore the platform. Both entry points open through OpenChecked. A regular file
 * given to TextSource::Open stays on disk behind its descriptor, while a pipe or device, which
 * can't be read at offsets, is first drained into the caller's buffer and served from there.
 * Failures come back as a message that begins with the path.
 */
#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "native_path.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace strokeseg::readers {

namespace {

#if defined(_WIN32)
int OpenForReading(const std::string& path) {
    // Without _O_BINARY the runtime would turn CR LF into LF and stop at Ctrl-Z, so sizes and
    // offsets would no longer match the file.
    return _wopen(PathOf(path).wstring().c_str(), _O_RDONLY | _O_BINARY);
}
// The size of a regular file, -1 for anything else.
long long SizeOf(int fd) {
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG ? status.st_size
                                                                                : -1;
}
long ReadSome(int fd, char* into, size_t size) {
    // _read takes an unsigned count and rejects one above INT_MAX, so a request is capped at 1
    // GiB; ReadWhole loops for the rest.
    return _read(fd, into, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
}
long ReadSomeAt(int fd, uint64_t offset, char* into, size_t size) {
    // This moves the descriptor's own position, which pread leaves alone, so reads through one
    // descriptor must not overlap here.
    if (_lseeki64(fd, static_cast<long long>(offset), SEEK_SET) < 0) return -1;
    return ReadSome(fd, into, size);
}
int CloseFile(int fd) { return _close(fd); }
#else
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
// The size of a regular file, -1 for anything else.
long long SizeOf(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}
long ReadSome(int fd, char* into, size_t size) { return read(fd, into, size); }
long ReadSomeAt(int fd, uint64_t offset, char* into, size_t size) {
    return pread(fd, into, size, static_cast<off_t>(offset));
}
int CloseFile(int fd) { return close(fd); }
#endif

// Closes the file on every way out, an exception of new included.
struct OpenFile {
    int fd;
    ~OpenFile() {
        if (fd >= 0) CloseFile(fd);
    }
};

}  // namespace

namespace {

// "path: cannot read: it is a folder" and the like; -1 when the file
// cannot be opened.
int OpenChecked(const std::string& path, std::string* error) {
    std::error_code code;
    // POSIX lets a folder be opened for reading and fails only at the read, hence the early test.
    // With an error code it doesn't throw, and a missing path falls through to the open, which
    // sets errno.
    if (std::filesystem::is_directory(PathOf(path), code)) {
        *error = path + ": cannot read: it is a folder";
        return -1;
    }
    const int fd = OpenForReading(path);
    if (fd < 0) *error = path + ": cannot read: " + std::strerror(errno);
    return fd;
}

bool ReadWhole(int fd, const std::string& path, FileBytes* bytes, std::string* error) {
    // One byte more than the file's size, so that the read which finds the
    // end needs no larger buffer. The buffer is not cleared: every byte kept
    // is read into it. An input of unknown size is read in growing steps up
    // to a limit; so is a file that grows while it is read.
    const long long known = SizeOf(fd);
    size_t capacity = known >= 0 ? static_cast<size_t>(known) + 1 : size_t{1} << 16;
    // The extra byte lets an input of exactly kUnsizedInputLimit bytes reach its end; only a
    // completely filled buffer counts as too much.
    const size_t limit = known >= 0 ? capacity + kUnsizedInputLimit : kUnsizedInputLimit + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t size = 0;
    while (true) {
        // Growing comes before the read because a request for zero bytes returns 0, which would
        // pass for the end. A 1000-byte file gets 1001 bytes, so its second read still has room
        // for one and finds the end without growing.
        if (size == capacity) {
            if (capacity >= limit) {
                *error = path + ": cannot read: more than " +
                         std::to_string(kUnsizedInputLimit >> 20) +
                         " MB from an input of unknown size (a pipe or a device); save it to a "
                         "file first";
                return false;
            }
            const size_t largerCapacity = std::min(capacity * 2, limit);
            std::unique_ptr<char[]> larger(new char[largerCapacity]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity = largerCapacity;
        }
        const long got = ReadSome(fd, data.get() + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = path + ": cannot read: " + std::strerror(errno);
            return false;
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    // The caller's bytes change only on success.
    bytes->data = std::move(data);
    bytes->size = size;
    return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, FileBytes* bytes, std::string* error) {
    const OpenFile file{OpenChecked(path, error)};
    return file.fd >= 0 && ReadWhole(file.fd, path, bytes, error);
}

TextSource::TextSource(TextSource&& other) noexcept
    : text_(other.text_),
      fd_(other.fd_),
      path_(std::move(other.path_)),
      pieceSize_(other.pieceSize_) {
    // The source moved from gives up the descriptor, or its destructor would close it under the
    // new owner.
    other.fd_ = -1;
}

TextSource& TextSource::operator=(TextSource&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) CloseFile(fd_);
        text_ = other.text_;
        fd_ = other.fd_;
        path_ = std::move(other.path_);
        pieceSize_ = other.pieceSize_;
        other.fd_ = -1;
    }
    return *this;
}

TextSource::~TextSource() {
    if (fd_ >= 0) CloseFile(fd_);
}

bool TextSource::Open(const std::string& path, FileBytes* held, TextSource* source,
                      std::string* error) {
    OpenFile file{OpenChecked(path, error)};
    if (file.fd < 0) return false;
    // An empty regular file has size 0 and keeps its descriptor; only -1 leads to reading
    // everything into held, which must then outlive the source that views it.
    if (SizeOf(file.fd) < 0) {
        if (!ReadWhole(file.fd, path, held, error)) return false;
        *source = TextSource(held->View());
        return true;
    }
    TextSource opened;
    opened.fd_ = file.fd;
    opened.path_ = path;
    // Ownership has passed to opened, so the guard must not close the descriptor on return.
    file.fd = -1;
    *source = std::move(opened);
    return true;
}

// Returns the count of bytes read, 0 at the end and negative on failure. A file may yield fewer
// bytes than asked before its end, so callers go by the count.
long long TextSource::ReadAt(uint64_t offset, char* into, size_t size, std::string* error) const {
    if (fd_ < 0) {
        // This test keeps the subtraction below from wrapping. With 10 bytes of text, offset 8 and
        // size 5 give 2 bytes, and offset 10 gives 0.
        if (offset >= text_.size()) return 0;
        const size_t count = std::min(size, text_.size() - static_cast<size_t>(offset));
        std::memcpy(into, text_.data() + static_cast<size_t>(offset), count);
        return static_cast<long long>(count);
    }
    while (true) {
        const long got = ReadSomeAt(fd_, offset, into, size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) *error = path_ + ": cannot read: " + std::strerror(errno);
        return got;
    }
}

}  // namespace strokeseg::readers
