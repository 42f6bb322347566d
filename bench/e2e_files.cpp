// The files and the baselines of the end-to-end measurement (bench/end_to_end):
//
//   e2e_files csv PATH BARS          minute bars as CSV: date,time,open,high,low,close,volume
//   e2e_files day PATH BARS          daily bars as 32-byte .day records, one per calendar day
//                                    from 1100 (at most about 3.2 million fit before 9999)
//   e2e_files lc1 PATH BARS          minute bars as 32-byte .lc1 records
//   e2e_files market DIR FILES BARS  FILES .day files of BARS bars each, each its own walk
//   e2e_files parse FILE...          read each file and parse it with the tool's readers
//   e2e_files parse-jobs JOBS DIR    the same for every file in DIR, JOBS threads at once
//
// parse and parse-jobs are what strokeseg analyze and scan would cost
// without any analysis and without any output.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_series.h"
#include "calendar.h"
#include "price_readers.h"

using namespace strokeseg::readers;

namespace {

constexpr uint64_t kWalkSeed = 20240601;

struct Day {
    int year = 1100, month = 1, day = 1;
    void Next() {
        ++day;
        if (IsCalendarDate(year, month, day)) return;
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
};

void Put32(std::string* out, uint32_t v) {
    for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void PutFloat(std::string* out, float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    Put32(out, v);
}
uint32_t Cents(float price) {
    return static_cast<uint32_t>(static_cast<int32_t>(price * 100.0f + 0.5f));
}

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

std::string DayRecords(const BarSeries& bars) {
    std::string out;
    out.reserve(bars.high.size() * 32);
    Day d;
    for (size_t i = 0; i < bars.high.size(); ++i, d.Next()) {
        const float open = i > 0 ? bars.close[i - 1] : bars.close[i];
        Put32(&out, static_cast<uint32_t>(PackDate(d.year, d.month, d.day)));
        for (float p : {open, bars.high[i], bars.low[i], bars.close[i]}) Put32(&out, Cents(p));
        PutFloat(&out, 1.0e6f);
        Put32(&out, 10000);
        Put32(&out, 0);
    }
    return out;
}

// The minute of bar i: every minute of the day, so that ten million bars
// fit in the 32 years that an .lc1 date can name.
void MinuteOf(size_t i, Day* d, int* minute) {
    const size_t perDay = 24 * 60;
    if (i % perDay == 0 && i > 0) d->Next();
    *minute = static_cast<int>(i % perDay);
}

std::string Lc1Records(const BarSeries& bars) {
    std::string out;
    out.reserve(bars.high.size() * 32);
    Day d{2004, 1, 1};
    for (size_t i = 0; i < bars.high.size(); ++i) {
        int minute = 0;
        MinuteOf(i, &d, &minute);
        const uint32_t packed =
            static_cast<uint32_t>((d.year - 2004) * 2048 + d.month * 100 + d.day);
        Put32(&out, packed | (static_cast<uint32_t>(minute) << 16));
        const float open = i > 0 ? bars.close[i - 1] : bars.close[i];
        for (float p : {open, bars.high[i], bars.low[i], bars.close[i]}) PutFloat(&out, p);
        PutFloat(&out, 1.0e6f);
        Put32(&out, 10000);
        Put32(&out, 0);
    }
    return out;
}

std::string CsvText(const BarSeries& bars) {
    std::string out = "date,time,open,high,low,close,volume\n";
    out.reserve(bars.high.size() * 56);
    Day d{1990, 1, 1};
    char line[160];
    for (size_t i = 0; i < bars.high.size(); ++i) {
        int minute = 0;
        MinuteOf(i, &d, &minute);
        const float open = i > 0 ? bars.close[i - 1] : bars.close[i];
        std::snprintf(line, sizeof line, "%04d-%02d-%02d,%02d:%02d,%.2f,%.2f,%.2f,%.2f,10000\n",
                      d.year, d.month, d.day, minute / 60, minute % 60, static_cast<double>(open),
                      static_cast<double>(bars.high[i]), static_cast<double>(bars.low[i]),
                      static_cast<double>(bars.close[i]));
        out += line;
    }
    return out;
}

// Reads and parses one file as strokeseg does; the bar count, or -1 after
// printing the error.
long long Parse(const std::string& path) {
    PriceFormat format = PriceFormat::Csv;
    if (!PriceFormatFromName(path, &format)) return -1;
    const PriceRead read = ReadPriceFile(format, path);
    if (!ReadOk(read)) {
        std::fprintf(stderr, "%s\n", read.error.c_str());
        return -1;
    }
    return static_cast<long long>(BarCount(read.history));
}

int ParseJobs(unsigned jobs, const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path().string());
    }
    std::atomic<size_t> next{0};
    std::atomic<long long> bars{0};
    auto work = [&] {
        for (size_t i = next++; i < files.size(); i = next++) bars += Parse(files[i]);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < jobs; ++t) threads.emplace_back(work);
    work();
    for (std::thread& thread : threads) thread.join();
    std::printf("%zu files, %lld bars\n", files.size(), bars.load());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "csv" || command == "day" || command == "lc1") && argc == 4) {
        const BarSeries bars = RandomWalkBars(std::atoi(argv[3]), kWalkSeed);
        const std::string bytes = command == "csv"   ? CsvText(bars)
                                  : command == "day" ? DayRecords(bars)
                                                     : Lc1Records(bars);
        return Write(argv[2], bytes) ? 0 : 1;
    }
    if (command == "market" && argc == 5) {
        const std::string folder = argv[2];
        std::filesystem::create_directories(folder);
        const int files = std::atoi(argv[3]);
        const int32_t count = std::atoi(argv[4]);
        for (int f = 0; f < files; ++f) {
            char name[32];
            std::snprintf(name, sizeof name, "/sh%06d.day", f);
            if (!Write(folder + name,
                       DayRecords(RandomWalkBars(count, kWalkSeed + static_cast<uint64_t>(f)))))
                return 1;
        }
        return 0;
    }
    if (command == "parse" && argc >= 3) {
        for (int i = 2; i < argc; ++i) {
            const long long bars = Parse(argv[i]);
            if (bars < 0) return 1;
            std::printf("%s: %lld bars\n", argv[i], bars);
        }
        return 0;
    }
    if (command == "parse-jobs" && argc == 4)
        return ParseJobs(static_cast<unsigned>(std::atoi(argv[2])), argv[3]);
    std::fprintf(stderr, "usage: see the head of bench/e2e_files.cpp\n");
    return 2;
}
