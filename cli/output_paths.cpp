#include "output_paths.h"

#include "output_file.h"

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

}  // namespace strokeseg::cli
