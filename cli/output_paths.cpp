/*
 * Compares the names of a run's outputs with the input and with one another, and settles the form
 * of each. ChooseOutputs chains the checks and leaves the message of the first failure in *error;
 * standard output takes no part in the file comparisons.
 */
#include "output_paths.h"

#include "chart_file.h"
#include "output_file.h"
#include "result_formats.h"

namespace strokeseg::cli {

bool CheckOutputPaths(const std::string& input, const std::vector<NamedOutput>& outputs,
                      std::string* error) {
    for (size_t i = 0; i < outputs.size(); ++i) {
        const NamedOutput& output = outputs[i];
        if (IsStandardOutput(output.path)) continue;
        if (output.path == input || SameFile(output.path, input)) {
            *error = output.path + ": this is the input file; choose another output name";
            return false;
        }
        // Looking only at earlier outputs meets a pair once: with three files, 1 against 0, then 2
        // against 0 and 1.
        for (size_t j = 0; j < i; ++j) {
            const NamedOutput& earlier = outputs[j];
            if (IsStandardOutput(earlier.path)) continue;
            if (output.path == earlier.path || SameFile(output.path, earlier.path)) {
                *error = output.path + ": the " + output.what + " and the " + earlier.what +
                         " cannot be the same file";
                return false;
            }
        }
    }
    return true;
}

bool ChooseOutputs(const std::string& input, const std::string& output, bool jsonAsked,
                   const std::string& chart, const std::vector<NamedOutput>& outputs,
                   OutputForms* forms, std::string* error) {
    // && stops at the first failure. forms->json may already be set by then, so *forms counts only
    // when the result is true.
    return ChooseJson(output, jsonAsked, &forms->json, error) &&
           CheckOutputPaths(input, outputs, error) &&
           (chart.empty() || ChartNameIsPage(chart, &forms->page, error));
}

}  // namespace strokeseg::cli
