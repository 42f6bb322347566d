#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace strokeseg::cli {

namespace fs = std::filesystem;

namespace {

#if defined(_WIN32)
int OpenNew(const std::string& path) {
    return _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
int OpenExisting(const std::string& path) { return _open(path.c_str(), _O_WRONLY | _O_BINARY); }
long WriteSome(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
}
bool FlushToDisk(int fd) { return _commit(fd) == 0; }
void StartWriteBack(int, long long, size_t) {}
int CloseFile(int fd) { return _close(fd); }
int ProcessId() { return _getpid(); }
bool ReplaceFile(const std::string& from, const std::string& to) {
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}
#else
int OpenNew(const std::string& path) {
    return open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}
int OpenExisting(const std::string& path) { return open(path.c_str(), O_WRONLY | O_CLOEXEC); }
long WriteSome(int fd, const char* data, size_t size) { return write(fd, data, size); }
bool FlushToDisk(int fd) { return fsync(fd) == 0; }
// Starts writing a part to disk while the next one is made, so that the
// fsync at the end of a large result finds little left to wait for.
void StartWriteBack(int fd, long long offset, size_t size) {
#if defined(__linux__)
    sync_file_range(fd, offset, static_cast<off_t>(size), SYNC_FILE_RANGE_WRITE);
#else
    (void)fd, (void)offset, (void)size;
#endif
}
int CloseFile(int fd) { return close(fd); }
int ProcessId() { return static_cast<int>(getpid()); }
bool ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}
#endif

std::string Reason() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const long written = WriteSome(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return false;
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

}  // namespace

bool OpenPending(const std::string& path, PendingFile* pending, std::string* error) {
    static std::atomic<int> counter{0};
    *pending = PendingFile{};
    pending->named = path;
    pending->path = path;
    std::error_code code;
    if (fs::is_symlink(path, code)) {
        const fs::path resolved = fs::canonical(path, code);
        if (!code) pending->path = resolved.string();
    }
    const fs::file_status status = fs::status(pending->path, code);
    if (fs::is_directory(status)) {
        *error = path + ": is a folder";
        return false;
    }
    if (fs::exists(status) && !fs::is_regular_file(status)) {
        pending->direct = true;
        return true;
    }
    const fs::path target(pending->path);
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            (folder / ("." + target.filename().string() + "." + std::to_string(ProcessId()) + "." +
                       std::to_string(counter++) + ".tmp"))
                .string();
        fd = OpenNew(temporary);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        *error = path + ": cannot create a file in " + folder.string() + ": " + Reason();
        return false;
    }
    pending->temporary = temporary;
    pending->fd = fd;
    return true;
}

bool WritePendingPart(PendingFile* pending, std::string_view part, std::string* error) {
    if (pending->direct) {
        pending->content.append(part);
        return true;
    }
    if (!WriteAll(pending->fd, part)) {
        *error = pending->named + ": cannot write: " + Reason();
        DiscardPending(pending);
        return false;
    }
    StartWriteBack(pending->fd, pending->written, part.size());
    pending->written += static_cast<long long>(part.size());
    return true;
}

bool ClosePending(PendingFile* pending, std::string* error) {
    if (pending->fd < 0) return true;
    const bool flushed = FlushToDisk(pending->fd);
    const std::string reason = flushed ? std::string() : Reason();
    const int fd = pending->fd;
    pending->fd = -1;
    if (CloseFile(fd) != 0 || !flushed) {
        *error = pending->named + ": cannot write: " + (flushed ? Reason() : reason);
        DiscardPending(pending);
        return false;
    }
    return true;
}

bool WritePending(const std::string& path, std::string_view content, PendingFile* pending,
                  std::string* error) {
    return OpenPending(path, pending, error) && WritePendingPart(pending, content, error) &&
           ClosePending(pending, error);
}

bool CommitPending(PendingFile* pending, std::string* error) {
    if (pending->direct) {
        pending->direct = false;
        const int fd = OpenExisting(pending->path);
        const bool written = fd >= 0 && WriteAll(fd, pending->content);
        const std::string reason = written ? std::string() : Reason();
        if ((fd >= 0 && CloseFile(fd) != 0) || !written) {
            *error = pending->path + ": cannot write: " + (written ? Reason() : reason);
            return false;
        }
        return true;
    }
    if (pending->temporary.empty()) return true;
    if (!ReplaceFile(pending->temporary, pending->path)) {
        *error = pending->path + ": cannot put the result in place: " + Reason();
        DiscardPending(pending);
        return false;
    }
    pending->temporary.clear();
    return true;
}

void DiscardPending(PendingFile* pending) {
    if (pending->fd >= 0) {
        CloseFile(pending->fd);
        pending->fd = -1;
    }
    if (pending->temporary.empty()) return;
    std::remove(pending->temporary.c_str());
    pending->temporary.clear();
}

bool WriteStandardOutput(std::string_view content, std::string* error) {
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() ||
        std::fflush(stdout) != 0) {
        *error = std::string("cannot write the standard output: ") + Reason();
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    return fs::equivalent(a, b, code) && !code;
}

}  // namespace strokeseg::cli
