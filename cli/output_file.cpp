#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <utility>
#include <vector>

#include "native_path.h"

#if defined(_WIN32)
#include <io.h>
#include <process.h>
#include <windows.h>
#else
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace strokeseg::cli {

namespace fs = std::filesystem;
using readers::PathOf;
using readers::Utf8Name;

namespace {

#if defined(_WIN32)
int OpenNew(const std::string& path) {
    return _wopen(PathOf(path).wstring().c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY,
                  _S_IREAD | _S_IWRITE);
}
int OpenExisting(const std::string& path) {
    return _wopen(PathOf(path).wstring().c_str(), _O_WRONLY | _O_BINARY);
}
long WriteSome(int fd, const char* data, size_t size) {
    return _write(fd, data, static_cast<unsigned>(size > 1u << 30 ? 1u << 30 : size));
}
bool FlushToDisk(int fd) { return _commit(fd) == 0; }
void StartWriteBack(int, long long, size_t) {}
void KeepPermissions(int, const std::string&) {}
int CloseFile(int fd) { return _close(fd); }
int ProcessId() { return _getpid(); }
bool ProcessIsGone(long pid) {
    HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return GetLastError() == ERROR_INVALID_PARAMETER;
    const bool gone = WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
    CloseHandle(process);
    return gone;
}
// Puts the file from in the place of to; the reason when it cannot. Windows
// tells why in its own error code, which errno does not get.
std::string ReplaceFile(const std::string& from, const std::string& to) {
    if (MoveFileExW(PathOf(from).wstring().c_str(), PathOf(to).wstring().c_str(),
                    MOVEFILE_REPLACE_EXISTING) != 0) {
        return std::string();
    }
    const DWORD code = GetLastError();
    switch (code) {
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
            return "the file is open in another program: close it there and run again";
        case ERROR_ACCESS_DENIED:
            // What Windows says of a file that a program holds open (as a
            // spreadsheet holds a CSV file) as well as of a read-only one.
            return "Permission denied: close the file in any program that has it open (or make it "
                   "writable) and run again";
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL: return "No space left on device";
        default: return "Windows error " + std::to_string(code);
    }
}
void RemoveName(const char* path) { _wunlink(PathOf(path).wstring().c_str()); }
bool DescriptorIsOpen(int) { return false; }  // no name stands for a descriptor
int HoldReplaced(const std::string&) { return -1; }
void CloseReplaced(const std::vector<int>&) {}
// NUL, CON, PRN, AUX, COM1-9 and LPT1-9 in any case and folder: Windows
// opens the device, in which no file can be put in place. (With an
// extension some versions of Windows take them for devices and others for
// files: those are left to be files.)
bool IsDeviceName(const std::string& path) {
    std::string stem = Utf8Name(PathOf(path).filename());
    for (char& c : stem) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "NUL" || stem == "CON" || stem == "PRN" || stem == "AUX") return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}
#else
bool IsDeviceName(const std::string&) { return false; }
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
// A file that is replaced keeps its permission bits (the new one would get
// 0666 less the umask).
void KeepPermissions(int fd, const std::string& path) {
    struct stat status;
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        fchmod(fd, status.st_mode & 07777);
    }
}
int CloseFile(int fd) { return close(fd); }
int ProcessId() { return static_cast<int>(getpid()); }
bool ProcessIsGone(long pid) {
    return pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}
std::string ReplaceFile(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0 ? std::string() : std::strerror(errno);
}
void RemoveName(const char* path) { unlink(path); }
bool DescriptorIsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

// A file replaced by a result is freed when its last reference goes: with
// the name gone, that is at once, in the rename. Freeing a file of hundreds
// of megabytes takes a good part of a second (the kernel drops its cached
// pages and frees, on a file system mounted with online discard also
// discards, every block), so such a file is held open across the rename
// and its last reference given to a helper process at the end.
constexpr long long kReplacedHeld = 8LL << 20;

// A reference to the file at path when it is a regular file large enough
// to be worth holding; -1 otherwise.
int HoldReplaced(const std::string& path) {
#if defined(__linux__)
    const int fd = open(path.c_str(), O_PATH | O_CLOEXEC | O_NOFOLLOW);
    struct stat status;
    if (fd >= 0 && fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        status.st_size >= kReplacedHeld) {
        return fd;
    }
    if (fd >= 0) close(fd);
#else
    (void)path;
#endif
    return -1;
}

// Closes every descriptor but those of keep (sorted, below limit); for a
// forked child, so only calls that are safe there.
void CloseAllBut(const std::vector<int>& keep, int limit) {
    int from = 0;
    for (size_t i = 0; i <= keep.size(); ++i) {
        const bool last = i == keep.size();
        const int to = last ? limit - 1 : keep[i] - 1;
#if defined(SYS_close_range)
        if (from <= to && syscall(SYS_close_range, static_cast<unsigned>(from),
                                  last ? ~0u : static_cast<unsigned>(to), 0u) == 0) {
            from = to + 2;
            continue;
        }
#endif
        for (int fd = from; fd <= to; ++fd) close(fd);
        from = to + 2;
    }
}

// Closes the held files of replaced results. A forked helper takes the last
// references: this process closes its own and ends without waiting, while
// the helper, holding no other descriptor (a pipe that reads this run's
// output sees its end at once), closes them once this process has let go
// of them, and the kernel frees them there. Without a helper they are
// closed here.
void CloseReplaced(const std::vector<int>& held) {
    if (held.empty()) return;
    int gate[2] = {-1, -1};
    if (pipe(gate) == 0) {
        std::vector<int> keep = held;
        keep.push_back(gate[0]);
        std::sort(keep.begin(), keep.end());
        struct rlimit files;
        const int limit = getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur != RLIM_INFINITY
                              ? static_cast<int>(std::min<rlim_t>(files.rlim_cur, 1 << 20))
                              : 1 << 16;
        // No signal reaches the helper before it has dropped this run's
        // handlers, which remove temporary files.
        sigset_t all, previous;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &previous);
        if (fork() == 0) {
            for (const int handled : {SIGINT, SIGTERM, SIGHUP}) signal(handled, SIG_DFL);
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
            CloseAllBut(keep, limit);
            char byte;
            while (read(gate[0], &byte, 1) < 0 && errno == EINTR) {
            }
            _exit(0);  // the held files go with it
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        close(gate[0]);
    }
    for (const int fd : held) close(fd);
    if (gate[1] >= 0) close(gate[1]);  // now the helper's references are the last
}
#endif

// Reads errno, so it has to be called before another call can change it; Close and Commit save its
// text for that reason.
std::string Reason() { return std::strerror(errno); }

bool WriteAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const long written = WriteSome(fd, content.data(), content.size());
        if (written < 0 && errno == EINTR) continue;
        // A write of 0 bytes counts as a failure, since repeating it might never end.
        if (written <= 0) return false;
        content.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// The temporary files that a signal handler removes: fixed storage written
// before a name is marked in use, so that the handler reads only whole
// names and calls nothing but unlink.
constexpr int kSlots = 16;
constexpr size_t kSlotBytes = 4096;
char slotNames[kSlots][kSlotBytes];
// Read by the handler: set only while the name in the slot is whole. slotTaken is the claim
// between threads.
volatile std::sig_atomic_t slotUsed[kSlots];
std::atomic<int> slotTaken[kSlots];

int TakeSlot(const std::string& path) {
    // The name needs room for its closing zero, so 4095 bytes is the longest. Without a slot the
    // file is still written, but a signal does not remove it.
    if (path.size() >= kSlotBytes) return -1;
    for (int s = 0; s < kSlots; ++s) {
        int expected = 0;
        if (!slotTaken[s].compare_exchange_strong(expected, 1)) continue;
        std::memcpy(slotNames[s], path.c_str(), path.size() + 1);
        // Keeps the compiler from marking the slot before the name is complete, as a handler
        // interrupting this thread would see it.
        std::atomic_signal_fence(std::memory_order_seq_cst);
        slotUsed[s] = 1;
        return s;
    }
    return -1;  // more files at once than slots: that one is left to the next run
}

// The reverse order of TakeSlot: the mark goes first and the claim last, so that no new owner
// overwrites a name still marked in use. -1 is accepted and does nothing.
void ReleaseSlot(int slot) {
    if (slot < 0) return;
    slotUsed[slot] = 0;
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slotTaken[slot] = 0;
}

extern "C" void RemoveTemporariesAndRaise(int signal) {
    for (int s = 0; s < kSlots; ++s) {
        if (slotUsed[s]) RemoveName(slotNames[s]);
    }
    // With the default action restored, the signal is raised again, so that the process ends by it
    // and its parent sees the true cause.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

// The longest file name that the folder's file system takes.
size_t NameLimit() { return 255; }

// The part of a temporary name that stands for the destination: the name
// itself, cut at a character boundary when the whole would be too long.
std::string NameStem(const std::string& name, size_t room) {
    if (name.size() <= room) return name;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Cutting "aé" (3 bytes) at 2 would
    // split the é, so the cut moves back to 1 and leaves "a".
    size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut);
}

// Temporary files of this destination whose process has ended: a run killed
// with SIGKILL, or a machine that went down, leaves them behind.
void RemoveStaleTemporaries(const fs::path& folder, const std::string& stem) {
    // Errors here only end the sweep; they do not keep the new result from being written.
    std::error_code code;
    const std::string prefix = "." + stem + ".";
    for (fs::directory_iterator it(folder, code), end; !code && it != end; it.increment(code)) {
        const std::string name = Utf8Name(it->path().filename());
        if (name.size() <= prefix.size() + 4 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - 4, 4, ".tmp") != 0) {
            continue;
        }
        // .STEM.PID.N.tmp
        const std::string rest = name.substr(prefix.size(), name.size() - prefix.size() - 4);
        // Only digits and dots may remain, with a process id before the first dot:
        // .out.csv.1234.0.tmp with the stem out.csv leaves "1234.0" and the id 1234. Other names
        // are not touched.
        const size_t dot = rest.find('.');
        if (dot == 0 || dot == std::string::npos ||
            rest.find_first_not_of("0123456789.") != std::string::npos) {
            continue;
        }
        const long pid = std::strtol(rest.substr(0, dot).c_str(), nullptr, 10);
        // Temporaries of this very process may be in use by another PendingFile. An id that a new
        // process has taken over counts as running, so that file stays.
        if (pid != ProcessId() && ProcessIsGone(pid)) {
            std::error_code removeCode;
            fs::remove(it->path(), removeCode);
        }
    }
}

// The descriptor that a name such as /dev/stdout, /dev/fd/N or
// /proc/self/fd/N stands for. Opening such a name again would start at the
// file's beginning and replacing it would put a new file where the old one
// was, away from what the descriptor writes to: it is written itself.
bool DescriptorOf(const fs::path& path, int* fd) {
#if defined(_WIN32)
    (void)path, (void)fd;
    return false;
#else
    std::error_code code;
    const std::string name = fs::absolute(path, code).lexically_normal().generic_string();
    if (code) return false;
    const std::pair<const char*, int> standard[] = {
        {"/dev/stdin", 0}, {"/dev/stdout", 1}, {"/dev/stderr", 2}};
    for (const auto& [standardName, standardFd] : standard) {
        if (name == standardName) {
            *fd = standardFd;
            return true;
        }
    }
    const std::string own = "/proc/" + std::to_string(ProcessId()) + "/fd/";
    for (const std::string& folder : {std::string("/dev/fd/"), std::string("/proc/self/fd/"),
                                      std::string("/proc/thread-self/fd/"), own}) {
        if (name.size() <= folder.size() || name.compare(0, folder.size(), folder) != 0 ||
            name.find_first_not_of("0123456789", folder.size()) != std::string::npos ||
            name.size() - folder.size() > 9) {
            continue;
        }
        *fd = std::atoi(name.c_str() + folder.size());
        return true;
    }
    return false;
#endif
}

// Links followed before a destination is taken for a loop, as the system
// itself counts.
constexpr int kMostLinks = 40;

// The files that results replaced, held until CloseReplacedFiles.
std::vector<int> replacedFiles;

}  // namespace

void InstallTemporaryFileCleanup() {
    std::signal(SIGINT, RemoveTemporariesAndRaise);
    std::signal(SIGTERM, RemoveTemporariesAndRaise);
#if !defined(_WIN32)
    std::signal(SIGHUP, RemoveTemporariesAndRaise);
    // A write past the file-size limit (ulimit -f) then fails with EFBIG
    // like any other, with its message, instead of killing the run and
    // leaving its temporary file.
    std::signal(SIGXFSZ, SIG_IGN);
#endif
}

PendingFile::~PendingFile() { Discard(); }

bool PendingFile::Open(const std::string& path, std::string* error) {
    static std::atomic<int> counter{0};
    Discard();
    named_ = path;
    // A link leads to the file it names, which is made when it does not
    // exist yet; a link that leads round in a loop is refused.
    fs::path destination = PathOf(path);
    std::error_code code;
    for (int links = 0;; ++links) {
        int fd = -1;
        if (DescriptorOf(destination, &fd)) {
            if (!DescriptorIsOpen(fd)) {
                *error = path + ": cannot write: " + Reason();
                return false;
            }
            descriptor_ = fd;
            return true;
        }
        const fs::file_status status = fs::symlink_status(destination, code);
        const bool loop = code == std::errc::too_many_symbolic_link_levels;
        if (!loop && !fs::is_symlink(status)) break;
        if (loop || links == kMostLinks) {
            *error = path + ": the symbolic link leads round in a loop (or through more than " +
                     std::to_string(kMostLinks) + " links); point it at a file";
            return false;
        }
        const fs::path target = fs::read_symlink(destination, code);
        if (code) {
            *error = path + ": cannot follow the symbolic link: " + code.message();
            return false;
        }
        destination = target.is_absolute() ? target : destination.parent_path() / target;
    }
    path_ = Utf8Name(destination);
    const fs::file_status status = fs::status(destination, code);
    if (fs::is_directory(status)) {
        *error = path + ": is a folder";
        return false;
    }
    // A device or a named pipe cannot be replaced: it is written directly.
    if ((fs::exists(status) && !fs::is_regular_file(status)) || IsDeviceName(path_)) {
        direct_ = true;
        return true;
    }
    const fs::path& target = destination;
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string suffix = "." + std::to_string(ProcessId()) + ".";
    const std::string stem =
        NameStem(Utf8Name(target.filename()), NameLimit() - 1 - suffix.size() - 10 - 4);
    RemoveStaleTemporaries(folder, stem);
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary =
            Utf8Name(folder / PathOf("." + stem + suffix + std::to_string(counter++) + ".tmp"));
        slot_ = TakeSlot(temporary);
        fd = OpenNew(temporary);
        if (fd < 0) {
            const int reason = errno;
            ReleaseSlot(slot_);
            slot_ = -1;
            errno = reason;
            if (errno != EEXIST) break;
        }
    }
    if (fd < 0) {
        *error = path + ": cannot create a file in " + Utf8Name(folder) + ": " + Reason();
        return false;
    }
    KeepPermissions(fd, path_);
    temporary_ = temporary;
    fd_ = fd;
    return true;
}

bool PendingFile::Write(std::string_view part, std::string* error) {
    if (direct_ || descriptor_ >= 0) {
        content_.append(part);
        return true;
    }
    if (!WriteAll(fd_, part)) {
        *error = named_ + ": cannot write: " + Reason();
        Discard();
        return false;
    }
    StartWriteBack(fd_, written_, part.size());
    written_ += static_cast<long long>(part.size());
    return true;
}

bool PendingFile::Close(std::string* error) {
    // Also the case of direct writing, where there is nothing to flush before Commit.
    if (fd_ < 0) return true;
    // The data must be on disk before the rename; otherwise a crash could leave the final name on
    // an incomplete file.
    const bool flushed = FlushToDisk(fd_);
    const std::string reason = flushed ? std::string() : Reason();
    const int fd = fd_;
    // Cleared before the close, so that Discard cannot close the same descriptor a second time.
    fd_ = -1;
    if (CloseFile(fd) != 0 || !flushed) {
        *error = named_ + ": cannot write: " + (flushed ? Reason() : reason);
        Discard();
        return false;
    }
    return true;
}

bool PendingFile::WriteWhole(const std::string& path, std::string_view content,
                             std::string* error) {
    return Open(path, error) && Write(content, error) && Close(error);
}

bool PendingFile::Commit(std::string* error) {
    if (descriptor_ >= 0) {
        const int fd = std::exchange(descriptor_, -1);
        // What the program wrote through stdio comes first.
        std::fflush(nullptr);
        if (!WriteAll(fd, content_)) {
            *error = named_ + ": cannot write: " + Reason();
            return false;
        }
        content_.clear();
        return true;
    }
    if (direct_) {
        direct_ = false;
        const int fd = OpenExisting(path_);
        const bool written = fd >= 0 && WriteAll(fd, content_);
        const std::string reason = written ? std::string() : Reason();
        if ((fd >= 0 && CloseFile(fd) != 0) || !written) {
            *error = path_ + ": cannot write: " + (written ? Reason() : reason);
            return false;
        }
        return true;
    }
    if (temporary_.empty()) return true;
    const int replaced = HoldReplaced(path_);
    if (const std::string reason = ReplaceFile(temporary_, path_); !reason.empty()) {
        if (replaced >= 0) CloseFile(replaced);
        *error = path_ + ": cannot put the result in place: " + reason;
        Discard();
        return false;
    }
    if (replaced >= 0) replacedFiles.push_back(replaced);
    temporary_.clear();
    ReleaseSlot(slot_);
    slot_ = -1;
    return true;
}

void PendingFile::Discard() {
    if (fd_ >= 0) {
        CloseFile(fd_);
        fd_ = -1;
    }
    direct_ = false;
    descriptor_ = -1;
    content_.clear();
    if (!temporary_.empty()) {
        RemoveName(temporary_.c_str());
        temporary_.clear();
    }
    ReleaseSlot(slot_);
    slot_ = -1;
}

void CloseReplacedFiles() {
    CloseReplaced(replacedFiles);
    replacedFiles.clear();
}

bool WriteStandardOutput(std::string_view content, std::string* error) {
    // fwrite may only fill the buffer; a full disk or a closed pipe can show itself first at the
    // flush.
    if (std::fwrite(content.data(), 1, content.size(), stdout) != content.size() ||
        std::fflush(stdout) != 0) {
        *error = std::string("cannot write the standard output: ") + Reason();
        return false;
    }
    return true;
}

std::string LowerExtension(const std::string& path) {
    std::string extension = Utf8Name(PathOf(path).extension());
    // tolower is undefined for negative values, which a plain char may hold for bytes beyond
    // ASCII.
    for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code code;
    // An error, as when the output does not exist yet, counts as not the same file.
    return fs::equivalent(PathOf(a), PathOf(b), code) && !code;
}

}  // namespace strokeseg::cli
