// The files that one run writes, checked before anything is read.
#pragma once

#include <string>
#include <vector>

namespace strokeseg::cli {

struct NamedOutput {
    std::string path;  // "" or "-" for none or standard output
    const char* what;  // "result", "chart", ...
};

// False with a message when an output would replace the input file or
// another output of the run.
bool CheckOutputPaths(const std::string& input, const std::vector<NamedOutput>& outputs,
                      std::string* error);

}  // namespace strokeseg::cli
