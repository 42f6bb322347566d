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
    return _wopen(PathOf(path).wstring().c_str(), _O_RDONLY | _O_BINARY);
}
// The size of a regular file, -1 for anything else.
long long SizeOf(int fd) {
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 && (status.st_mode & _S_IFMT) == _S_IFREG ? status.st_size
                                                                                : -1;
}
long ReadSome(int fd, char* into, size_t size) {
    return _read(fd, into, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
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

bool ReadFileBytes(const std::string& path, FileBytes* bytes, std::string* error) {
    std::error_code code;
    if (std::filesystem::is_directory(PathOf(path), code)) {
        *error = path + ": cannot read: it is a folder";
        return false;
    }
    const OpenFile file{OpenForReading(path)};
    const int fd = file.fd;
    if (fd < 0) {
        *error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    // One byte more than the file's size, so that the read which finds the
    // end needs no larger buffer. The buffer is not cleared: every byte kept
    // is read into it. An input of unknown size is read in growing steps up
    // to a limit; so is a file that grows while it is read.
    const long long known = SizeOf(fd);
    size_t capacity = known >= 0 ? static_cast<size_t>(known) + 1 : size_t{1} << 16;
    const size_t limit = known >= 0 ? capacity + kUnsizedInputLimit : kUnsizedInputLimit + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t size = 0;
    while (true) {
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
    bytes->data = std::move(data);
    bytes->size = size;
    return true;
}

}  // namespace strokeseg::readers
