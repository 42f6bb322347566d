// Price files written from known values: the same bars as CSV text, as
// daily records and as minute records, so that a test can check every field
// that the tool reads back.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct FixtureBar {
    int32_t date;                    // YYYYMMDD
    int16_t minute;                  // minutes since midnight (minute files)
    int32_t open, high, low, close;  // hundredths
    int32_t volume;
    float turnover;
};

// count bars on consecutive days from 2021-03-01 (minute files: five-minute
// bars from 09:35, 48 a day), swinging in waves of several sizes so that the
// analysis finds strokes and segments.
std::vector<FixtureBar> SwingBars(int count, bool intraday = false);

// The price that a reader must produce for hundredths v.
inline float Hundredths(int32_t v) { return static_cast<float>(v) / 100.0f; }

// One price of every bar (&FixtureBar::high, ...) as a float.
inline std::vector<float> Prices(const std::vector<FixtureBar>& bars, int32_t FixtureBar::*field) {
    std::vector<float> prices;
    for (const FixtureBar& b : bars) prices.push_back(Hundredths(b.*field));
    return prices;
}

// date,open,high,low,close,volume (and time after date when intraday).
std::string CsvText(const std::vector<FixtureBar>& bars, bool intraday = false);
std::string DayBytes(const std::vector<FixtureBar>& bars);
std::string MinuteBytes(const std::vector<FixtureBar>& bars);  // prices as Hundredths()

// bytes with the 4 bytes at offset of record `record` (from 0) set to value,
// little-endian.
std::string Patched(std::string bytes, size_t record, size_t offset, uint32_t value);

// A fresh folder that removes itself with everything in it.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    // Writes bytes to name (folders created as needed); returns the path.
    std::string Write(const std::string& name, const std::string& bytes) const;
    std::vector<std::string> Names() const;  // files directly inside, sorted

  private:
    std::string path_;
};

std::string ReadFile(const std::string& path);
