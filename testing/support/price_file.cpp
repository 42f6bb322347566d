/*
 * Loads sample price files for tests and turns each reader failure into an exception, so a caller
 * never receives a partly read series.
 */
#include "price_file.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

#include "csv_prices.h"
#include "file_bytes.h"

#ifndef STROKESEG_DATA_DIR
#error "STROKESEG_DATA_DIR must name the sample data folder"
#endif

PriceSeries ReadSamplePrices(const std::string& path) {
    namespace readers = strokeseg::readers;
    readers::FileBytes bytes;
    std::string error;
    if (!readers::ReadFileBytes(path, &bytes, &error)) throw std::runtime_error(error);
    readers::PriceRead read = readers::ReadCsvPrices(bytes.View(), path);
    if (!readers::ReadOk(read)) throw std::runtime_error(read.error);
    // A missing close column does not count as a read error, so it needs its own check.
    if (!readers::HasClose(read.history)) throw std::runtime_error(path + ": no close column");
    return {std::move(read.history.high), std::move(read.history.low),
            std::move(read.history.close)};
}

std::vector<std::string> SamplePriceFiles() {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(STROKESEG_DATA_DIR)) {
        if (entry.path().extension() == ".csv") files.push_back(entry.path().string());
    }
    // directory_iterator gives no fixed order; sorting keeps the order of the files the same
    // between runs and machines.
    std::sort(files.begin(), files.end());
    return files;
}
