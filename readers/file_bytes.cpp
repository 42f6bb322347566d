#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace strokeseg::readers {

namespace {

#if defined(_WIN32)
int OpenForReading(const std::string& path) { return _open(path.c_str(), _O_RDONLY | _O_BINARY); }
long long SizeOf(int fd) {
    struct _stat64 status;
    return _fstat64(fd, &status) == 0 ? status.st_size : 0;
}
long ReadSome(int fd, char* into, size_t size) {
    return _read(fd, into, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
}
int CloseFile(int fd) { return _close(fd); }
#else
int OpenForReading(const std::string& path) { return open(path.c_str(), O_RDONLY | O_CLOEXEC); }
long long SizeOf(int fd) {
    struct stat status;
    return fstat(fd, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : 0;
}
long ReadSome(int fd, char* into, size_t size) { return read(fd, into, size); }
int CloseFile(int fd) { return close(fd); }
#endif

}  // namespace

bool ReadFileBytes(const std::string& path, FileBytes* bytes, std::string* error) {
    std::error_code code;
    if (std::filesystem::is_directory(path, code)) {
        *error = path + ": cannot read: it is a folder";
        return false;
    }
    const int fd = OpenForReading(path);
    if (fd < 0) {
        *error = path + ": cannot read: " + std::strerror(errno);
        return false;
    }
    // One byte more than the file's size, so that the read which finds the
    // end needs no larger buffer. The buffer is not cleared: every byte kept
    // is read into it.
    size_t capacity = static_cast<size_t>(SizeOf(fd)) + 1;
    std::unique_ptr<char[]> data(new char[capacity]);
    size_t size = 0;
    while (true) {
        if (size == capacity) {  // a pipe, or a file that grew while read
            std::unique_ptr<char[]> larger(new char[capacity * 2]);
            std::memcpy(larger.get(), data.get(), size);
            data = std::move(larger);
            capacity *= 2;
        }
        const long got = ReadSome(fd, data.get() + size, capacity - size);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            *error = path + ": cannot read: " + std::strerror(errno);
            CloseFile(fd);
            return false;
        }
        if (got == 0) break;
        size += static_cast<size_t>(got);
    }
    CloseFile(fd);
    bytes->data = std::move(data);
    bytes->size = size;
    return true;
}

}  // namespace strokeseg::readers
