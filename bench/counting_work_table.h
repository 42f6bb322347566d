// Counts what the calculation functions take through the allocation seam.
#pragma once

#include <cstddef>

struct TableCounts {
    size_t liveBytes;  // taken and not yet given back
    size_t peakBytes;  // the most live at any moment since the last reset
    size_t tables;     // tables handed out since the last reset
};

TableCounts CurrentTableCounts();
void ResetTableCounts();
