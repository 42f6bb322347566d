// Runs the strokeseg executable as a child process and collects what it
// printed and its exit code.
#pragma once

#include <functional>
#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;  // -1 when the process did not exit normally
    int signal = 0;     // the signal that ended it, if one did
    std::string out;
    std::string err;
};

// strokeseg with the given arguments, stdin empty, in the current folder.
ToolRun RunTool(const std::vector<std::string>& arguments);

// A shell script run by /bin/sh in folder, in which the command strokeseg
// runs the tool; what it printed and its exit code.
ToolRun RunToolInShell(const std::string& script, const std::string& folder);

// The same with stderr (and stdout) on a pseudo-terminal: what it printed
// there, in one stream.
ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments);

// What a hostile machine does to a run: a limit on its address space, and
// a signal sent once signalWhen, polled every millisecond while it runs,
// says so.
struct ToolConditions {
    long long addressSpace = 0;  // bytes; 0 for no limit
    long long fileSize = 0;      // bytes any file may grow to (ulimit -f); 0 for no limit
    int user = -1;               // run as this user and group id (needs root); -1: as we are
    bool oneCore = false;        // on the first core that this process may use, and no other
    std::function<bool()> signalWhen;
    int signal = 0;
};

ToolRun RunToolUnder(const std::vector<std::string>& arguments, const ToolConditions& conditions);

std::string ToolPath();
