/*
 * Builds predictable price bars and writes them as CSV text, daily records or minute records, so
 * that one set of bars can be held against what a reader returns for it. SwingBars makes the bars,
 * the encoders turn them into text or bytes, and Patched then overwrites four bytes of a binary
 * form. Prices stay integers in hundredths until an encoder formats or divides them. Both binary
 * forms use 32-byte records, low byte first whatever the byte order of the host. ScratchFolder and
 * ReadFile carry such bytes to and from disk.
 */
#include "price_fixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "calendar.h"

using namespace strokeseg::readers;

namespace fs = std::filesystem;

namespace {

// A triangle wave of the given period between -1 and 1.
double Triangle(int t, int period) {
    const double phase = std::fmod(static_cast<double>(t) / period, 1.0);
    // The wave starts at its peak: phase 0 gives 4 * 0.5 - 1 = 1, phase 0.5 gives -1.
    return 4.0 * std::fabs(phase - 0.5) - 1.0;
}

// Tries the next day number and rolls over only when the calendar refuses it: 20210228 becomes
// 20210301, and 20211231 becomes 20220101.
int32_t NextDay(int32_t date) {
    int year = date / 10000, month = date / 100 % 100, day = date % 100 + 1;
    if (!IsCalendarDate(year, month, day)) {
        day = 1;
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    return PackDate(year, month, day);
}

void PutU32(std::string* bytes, uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes->push_back(static_cast<char>(v >> (8 * k) & 0xFF));
}
void PutU16(std::string* bytes, uint16_t v) {
    bytes->push_back(static_cast<char>(v & 0xFF));
    bytes->push_back(static_cast<char>(v >> 8));
}
void PutI32(std::string* bytes, int32_t v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(bytes, bits);
}
void PutF32(std::string* bytes, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutU32(bytes, bits);
}

std::string Price(int32_t hundredths) {
    char text[32];
    // The sign is written apart from the digits because -5 / 100 is 0 and would lose it; -5 gives
    // "-0.05".
    std::snprintf(text, sizeof text, "%s%d.%02d", hundredths < 0 ? "-" : "",
                  std::abs(hundredths) / 100, std::abs(hundredths) % 100);
    return text;
}

constexpr int32_t kReserved = 0x55AA55AA;  // never read

}  // namespace

std::vector<FixtureBar> SwingBars(int count, bool intraday) {
    std::vector<FixtureBar> bars;
    int32_t date = 20210301;
    int16_t minute = 9 * 60 + 35;
    for (int t = 0; t < count; ++t) {
        // The waves add at most 4600 either way, so mid stays within 5400 to 14600 and prices stay
        // positive. At t = 0 all three peak: mid 14600, open 14580, close 14620, high 14655, low
        // 14550.
        const auto mid = static_cast<int32_t>(std::lround(
            10000 + 1200 * Triangle(t, 13) + 3000 * Triangle(t, 47) + 400 * Triangle(t, 5)));
        const int32_t open = mid - 20 + (t % 3) * 10;
        const int32_t close = mid + 20 - (t % 5) * 8;
        const int32_t high = std::max(open, close) + 35 + (t % 4) * 5;
        const int32_t low = std::min(open, close) - 30 - (t % 3) * 7;
        const int32_t volume = 100000 + t * 37;
        // Turnover is volume times the close in whole units, so turnover / volume gives back the
        // close.
        bars.push_back({date, intraday ? minute : int16_t{0}, open, high, low, close, volume,
                        static_cast<float>(volume) * Hundredths(close)});
        // The last intraday bar is at 575 + 235 = 810 minutes, 13:30; the next one opens the
        // following day at 09:35.
        if (!intraday || minute == 9 * 60 + 35 + 47 * 5) {
            date = NextDay(date);
            minute = 9 * 60 + 35;
        } else {
            minute = static_cast<int16_t>(minute + 5);
        }
    }
    return bars;
}

std::string CsvText(const std::vector<FixtureBar>& bars, bool intraday) {
    std::string text =
        intraday ? "date,time,open,high,low,close,volume\n" : "date,open,high,low,close,volume\n";
    for (const FixtureBar& b : bars) {
        text += FormatDate(b.date) + ",";
        if (intraday) text += FormatTime(b.minute) + ",";
        text += Price(b.open) + "," + Price(b.high) + "," + Price(b.low) + "," + Price(b.close) +
                "," + std::to_string(b.volume) + "\n";
    }
    return text;
}

// Offsets in a record: date 0, open 4, high 8, low 12, close 16, turnover 20, volume 24, filler
// 28. Callers of Patched depend on them.
std::string DayBytes(const std::vector<FixtureBar>& bars) {
    std::string bytes;
    for (const FixtureBar& b : bars) {
        PutU32(&bytes, static_cast<uint32_t>(b.date));
        for (int32_t price : {b.open, b.high, b.low, b.close}) PutI32(&bytes, price);
        PutF32(&bytes, b.turnover);
        PutI32(&bytes, b.volume);
        PutI32(&bytes, kReserved);
    }
    return bytes;
}

std::string MinuteBytes(const std::vector<FixtureBar>& bars) {
    std::string bytes;
    for (const FixtureBar& b : bars) {
        const int year = b.date / 10000, month = b.date / 100 % 100, day = b.date % 100;
        // 2021-03-01 packs to 17 * 2048 + 301 = 35117. Month and day need at most 1231, so they
        // never spill into the year; 16 bits hold years 2004 to 2035.
        PutU16(&bytes, static_cast<uint16_t>((year - 2004) * 2048 + month * 100 + day));
        PutU16(&bytes, static_cast<uint16_t>(b.minute));
        for (int32_t price : {b.open, b.high, b.low, b.close}) PutF32(&bytes, Hundredths(price));
        PutF32(&bytes, b.turnover);
        PutI32(&bytes, b.volume);
        PutI32(&bytes, kReserved);
    }
    return bytes;
}

std::string Patched(std::string bytes, size_t record, size_t offset, uint32_t value) {
    for (size_t k = 0; k < 4; ++k) {
        // at() throws when the target lies outside the bytes, so a wrong record or offset cannot
        // pass unnoticed.
        bytes.at(record * 32 + offset + k) = static_cast<char>(value >> (8 * k) & 0xFF);
    }
    return bytes;
}

ScratchFolder::ScratchFolder() {
    // mkdtemp replaces the X's in place, so the pattern must be a writable array.
    char pattern[] = "/tmp/strokeseg-test-XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string ScratchFolder::Write(const std::string& name, const std::string& bytes) const {
    const fs::path path = fs::path(path_) / name;
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary);
    file << bytes;
    if (!file) throw std::runtime_error("cannot write " + path.string());
    return path.string();
}

std::vector<std::string> ScratchFolder::Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified; sorting makes the result comparable with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read " + path);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}
