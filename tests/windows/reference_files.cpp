/*
 * Names, writes and reads raw float files, copying the values' bytes unchanged so that NaNs and
 * signed zeros survive a round trip.
 */
#include "reference_files.h"

#include <filesystem>
#include <fstream>

std::string ReferencePath(const std::string& dir, const std::string& csvPath,
                          const std::string& function) {
    // For example, data/abc.csv with strokes gives abc.strokes.f32 in dir; CSVs with the same stem
    // would share one file.
    const std::filesystem::path name = std::filesystem::path(csvPath).stem();
    return (std::filesystem::path(dir) / (name.string() + "." + function + ".f32")).string();
}

bool WriteFloats(const std::string& path, const std::vector<float>& values) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(values.data()),
               static_cast<std::streamsize>(values.size() * sizeof(float)));
    // Flushing first lets a failed write of buffered data show in the result.
    return static_cast<bool>(file.flush());
}

bool ReadFloats(const std::string& path, std::vector<float>* values) {
    // Opened at the end so that tellg yields the size: 12 bytes give three floats, 10 are refused.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) return false;
    const std::streamoff bytes = file.tellg();
    if (bytes < 0 || bytes % static_cast<std::streamoff>(sizeof(float)) != 0) return false;
    values->assign(static_cast<size_t>(bytes) / sizeof(float), 0.0f);
    file.seekg(0);
    return static_cast<bool>(
        file.read(reinterpret_cast<char*>(values->data()), static_cast<std::streamsize>(bytes)));
}
