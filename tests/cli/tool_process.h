// Runs the strokeseg executable as a child process and collects what it
// printed and its exit code.
#pragma once

#include <string>
#include <vector>

struct ToolRun {
    int exitCode = -1;  // -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// strokeseg with the given arguments, stdin empty, in the current folder.
ToolRun RunTool(const std::vector<std::string>& arguments);

// The same with stderr (and stdout) on a pseudo-terminal: what it printed
// there, in one stream.
ToolRun RunToolOnTerminal(const std::vector<std::string>& arguments);

std::string ToolPath();
