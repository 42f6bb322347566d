// Writes the seed corpus of the fuzz targets: every case of the case table
// and every sample price history, in the raw encoding (exact float bits).
//
//   seed_corpus_writer FUZZ_CORPUS_DIR
#include <cctype>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cases/core_cases.h"
#include "fuzz_series.h"
#include "strokes/strokes.h"
#include "support/price_file.h"

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kNaNPrefill = 0;  // out holds NaN before the call

void AppendFloat(std::vector<uint8_t>* bytes, float value) {
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) bytes->push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

std::vector<uint8_t> RawInput(const std::vector<const std::vector<float>*>& series) {
    std::vector<uint8_t> bytes = {kRawEncoding, kNaNPrefill};
    for (size_t bar = 0; bar < series[0]->size(); ++bar) {
        for (const std::vector<float>* s : series) AppendFloat(&bytes, (*s)[bar]);
    }
    return bytes;
}

std::string FileName(const std::string& prefix, const std::string& name) {
    std::string file = prefix;
    for (char c : name) {
        const bool plain = std::isalnum(static_cast<unsigned char>(c)) != 0;
        if (plain) file += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        else if (file.back() != '-') file += '-';
    }
    while (file.back() == '-') file.pop_back();
    return file;
}

void Write(const fs::path& dir, const std::string& name, const std::vector<uint8_t>& bytes) {
    fs::create_directories(dir);
    std::ofstream file(dir / name, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) std::fprintf(stderr, "cannot write %s\n", (dir / name).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FUZZ_CORPUS_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    for (const StrokeCase& c : StrokeCases()) {
        const std::vector<float> third = ThirdSeries(c);
        const std::vector<uint8_t> bytes = RawInput({&c.high, &c.low, &third});
        Write(root / "calc_strokes", FileName("case-", c.name), bytes);
        Write(root / "chain", FileName("case-", c.name), bytes);
    }
    for (const SegmentCase& c : SegmentCases()) {
        Write(root / "calc_segments", FileName("case-", c.name), RawInput({&c.marks}));
    }
    for (const std::string& path : SamplePriceFiles()) {
        const PriceSeries p = ReadSamplePrices(path);
        const std::string name = FileName("sample-", fs::path(path).stem().string());
        const std::vector<uint8_t> bars = RawInput({&p.high, &p.low, &p.close});
        Write(root / "calc_strokes", name, bars);
        Write(root / "chain", name, bars);
        std::vector<float> marks(p.high.size());
        CalcStrokes(static_cast<int32_t>(marks.size()), marks.data(), p.high.data(), p.low.data(),
                    p.close.data());
        Write(root / "calc_segments", name, RawInput({&marks}));
    }
    return 0;
}
