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

// The forms of a run's outputs: JSON or CSV for the result at output, a page
// or a picture for the chart at chart ("" for none).
struct OutputForms {
    bool json = false;
    bool page = false;
};

// What analyze and history check of their outputs before anything is read:
// the result's form, the outputs' paths (CheckOutputPaths), the chart's
// form. False with a message, a usage error, at the first that fails.
bool ChooseOutputs(const std::string& input, const std::string& output, bool jsonAsked,
                   const std::string& chart, const std::vector<NamedOutput>& outputs,
                   OutputForms* forms, std::string* error);

}  // namespace strokeseg::cli
