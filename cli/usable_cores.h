// How many threads a run may keep busy.
#pragma once

#include <cstddef>

namespace strokeseg::cli {

// The cores that this process may run on (those its affinity allows, where
// the system tells: a container or taskset may allow fewer than the machine
// has), at least 1.
size_t UsableCores();

}  // namespace strokeseg::cli
