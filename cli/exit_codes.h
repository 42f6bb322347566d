// The exit codes of strokeseg, one scheme for every command.
#pragma once

namespace strokeseg::cli {

inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // bad input, a file that failed, out of memory
inline constexpr int kExitUsage = 2;   // a command line that cannot be run

}  // namespace strokeseg::cli
