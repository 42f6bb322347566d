// Results reach their file whole or not at all: each is written to a
// temporary file in the destination's folder and renamed into place only
// when every output of the run has been written.
//
// A destination that exists but is no regular file (a device such as
// /dev/null, a named pipe) cannot be replaced that way and is written
// directly when the outputs are put in place. A symbolic link stays: the
// file it leads to is replaced.
#pragma once

#include <string>
#include <string_view>

namespace strokeseg::cli {

struct PendingFile {
    std::string named;      // the destination as it was asked for, for messages
    std::string path;       // where the file goes (a link resolved)
    std::string temporary;  // written, not yet renamed; empty when none
    int fd = -1;            // the temporary file while it is being written
    long long written = 0;  // bytes written to it so far
    bool direct = false;    // path is a device or a pipe: content goes straight to it
    std::string content;    // what a direct destination receives
};

// Writes content to a new temporary file beside path (or keeps it for a
// direct destination).
bool WritePending(const std::string& path, std::string_view content, PendingFile* pending,
                  std::string* error);

// The same in parts: OpenPending, then WritePendingPart for each part, then
// ClosePending. A failed call has discarded the temporary file.
bool OpenPending(const std::string& path, PendingFile* pending, std::string* error);
bool WritePendingPart(PendingFile* pending, std::string_view part, std::string* error);
bool ClosePending(PendingFile* pending, std::string* error);

// Renames the temporary file onto path (replacing a file that is there), or
// writes a direct destination.
bool CommitPending(PendingFile* pending, std::string* error);

// Closes and removes the temporary file, if any.
void DiscardPending(PendingFile* pending);

// True for the output names that mean standard output: "" and "-".
inline bool IsStandardOutput(const std::string& path) { return path.empty() || path == "-"; }

bool WriteStandardOutput(std::string_view content, std::string* error);

// True when both names lead to one existing file.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace strokeseg::cli
