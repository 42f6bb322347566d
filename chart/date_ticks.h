// Labels of the date axis: at calendar boundaries (year, quarter, month, day)
// when the bar labels are dates, as fine as the width allows, and never
// overlapping.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace strokeseg::chart {

struct DateTick {
    int32_t bar;
    std::string text;
    double textX;  // centre of the text: the bar's centre, moved inwards at the edges
};

struct DateAxisGeometry {
    double firstBarX;  // centre of bar 0
    double pitch;      // distance between neighbouring bars
    double minX;       // no label may reach left of this
    double maxX;       // or right of this
    double fontSize;
    double gap;  // least free space between two labels
};

// Ticks in ascending bar order. The estimated extent of each text lies inside
// [minX, maxX], and those of neighbouring texts lie at least `gap` apart.
std::vector<DateTick> ChooseDateTicks(const std::vector<std::string>& labels,
                                      const DateAxisGeometry& geometry);

}  // namespace strokeseg::chart
