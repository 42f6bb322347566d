// Results reach their file whole or not at all: each is written to a
// temporary file in the destination's folder and renamed into place only
// when every output of the run has been written.
//
// A destination that exists but is no regular file (a device such as
// /dev/null or Windows' NUL, a named pipe) cannot be replaced that way and is written
// directly when the outputs are put in place; a name that stands for an
// open descriptor (/dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N) is
// written through that descriptor, where it stands, as a shell's
// redirection left it. A symbolic link stays: the file it leads to is
// replaced, or made when it does not exist; a link that leads round in a
// loop is refused. A replaced file keeps its permission bits.
//
// The temporary file is named .NAME.PID.N.tmp (NAME shortened when the
// whole would pass the file-name limit). It is removed when its PendingFile
// is destroyed uncommitted (an error, an exception such as bad_alloc), and on
// SIGINT, SIGTERM and SIGHUP once InstallTemporaryFileCleanup has run. One
// that a killed run left behind is removed by the next run that writes the
// same destination.
#pragma once

#include <string>
#include <string_view>

namespace strokeseg::cli {

class PendingFile {
  public:
    PendingFile() = default;
    ~PendingFile();  // discards what was not committed
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // Creates the temporary file beside path (or prepares a direct write).
    bool Open(const std::string& path, std::string* error);
    bool Write(std::string_view part, std::string* error);
    // Flushes the temporary file to disk and closes it.
    bool Close(std::string* error);
    // Renames the closed temporary file onto the destination (replacing a
    // file that is there), or writes a direct destination.
    bool Commit(std::string* error);
    // Closes and removes the temporary file, if any.
    void Discard();

    // Open, Write and Close of a whole content.
    bool WriteWhole(const std::string& path, std::string_view content, std::string* error);

  private:
    std::string named_;      // the destination as it was asked for, for messages
    std::string path_;       // where the file goes (a link resolved)
    std::string temporary_;  // written, not yet renamed; empty when none
    int slot_ = -1;          // its entry in the list that the signal handler removes
    int fd_ = -1;            // the temporary file while it is being written
    long long written_ = 0;  // bytes written to it so far
    bool direct_ = false;    // path is a device or a pipe: content goes straight to it
    int descriptor_ = -1;    // a descriptor named as a path (/dev/stdout): content goes to it
    std::string content_;    // what a direct destination or a descriptor receives
};

// Removes the temporary files of unfinished PendingFiles when the process is
// ended by SIGINT, SIGTERM or SIGHUP (Ctrl-C or closing the console on
// Windows), then ends it as the signal would. Ignores SIGXFSZ, so that a
// file-size limit is a write error.
void InstallTemporaryFileCleanup();

// Lets go of the files that committed results replaced, at the end of a
// run. A large one is freed by a short-lived helper process after this one
// has ended, so that the run does not wait for the kernel to free it; the
// result is in place and on disk before.
void CloseReplacedFiles();

// True for the output names that mean standard output: "" and "-".
inline bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-"; }

bool WriteStandardOutput(std::string_view content, std::string* error);

// The extension of a file name in lower case, with its dot: ".csv".
std::string LowerExtension(const std::string& path);

// True when both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace strokeseg::cli
