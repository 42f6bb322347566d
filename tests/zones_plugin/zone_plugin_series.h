// The series on which the companion plug-in is held to the library and its
// DLL to the native build: the sample price histories and random grids with
// NaN, infinities, zeros, negatives and denormals. Plain code, so that the
// Windows build draws the same ones.
#pragma once

#include <string>
#include <vector>

struct ZoneSeries {
    std::string name;
    std::vector<float> high, low, third;
};

std::vector<ZoneSeries> ZonePluginSeries();
