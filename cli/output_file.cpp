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

bool WritePending(const std::string& path, std::string_view content, PendingFile* pending,
                  std::string* error) {
    static std::atomic<int> counter{0};
    *pending = PendingFile{};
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
        pending->content.assign(content);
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
    const bool written = WriteAll(fd, content) && FlushToDisk(fd);
    const std::string reason = written ? std::string() : Reason();
    if (CloseFile(fd) != 0 || !written) {
        *error = path + ": cannot write: " + (written ? Reason() : reason);
        DiscardPending(pending);
        return false;
    }
    return true;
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

bool ReadWholeFile(const std::string& path, std::string* bytes, std::string* error) {
    std::error_code code;
    if (fs::is_directory(path, code)) {
        *error = path + ": cannot read: it is a folder";
        return false;
    }
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        *error = path + ": cannot read: " + Reason();
        return false;
    }
    bytes->clear();
    const auto size = fs::file_size(path, code);
    if (!code) bytes->reserve(static_cast<size_t>(size));
    char buffer[1 << 16];
    size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    const std::string reason = failed ? Reason() : std::string();
    std::fclose(file);
    if (failed) {
        *error = path + ": cannot read: " + reason;
        return false;
    }
    return true;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    return fs::equivalent(a, b, code) && !code;
}
