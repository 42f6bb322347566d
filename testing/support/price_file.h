// Reads the high, low and close columns of a bundled sample CSV
// (date,open,high,low,close,volume).
#pragma once

#include <string>
#include <vector>

struct PriceSeries {
    std::vector<float> high;
    std::vector<float> low;
    std::vector<float> close;
};

PriceSeries ReadSamplePrices(const std::string& path);

// Every sample CSV in the project's data folder.
std::vector<std::string> SamplePriceFiles();
