// strokeseg scan DIR...: every price file below the folders, analysed in
// parallel, summed up in one CSV row per file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace strokeseg::cli {

struct ScanOptions {
    std::vector<std::string> folders;
    std::string output;  // "" or "-": standard output
    unsigned jobs = 0;   // 0: one per core
    std::string third = "close";
    bool thirdAsked = false;
    int32_t priceScale = 100;
    std::string library;
};

// The exit code (exit_codes.h): 0 when every file was analysed, 1 when any
// failed or a folder could not be listed.
int RunScan(const ScanOptions& options);

}  // namespace strokeseg::cli
