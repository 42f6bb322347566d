#include "tdx_records.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bar_order.h"
#include "calendar.h"
#include "price_text.h"
#include "reader_common.h"

namespace strokeseg::readers {

namespace {

uint32_t LoadU32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
           static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

uint16_t LoadU16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | b[1] << 8);
}

int32_t LoadI32(const char* p) {
    const uint32_t bits = LoadU32(p);
    int32_t value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float LoadF32(const char* p) {
    const uint32_t bits = LoadU32(p);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// What to do about a file whose records make no sense.
constexpr const char* kFixDamaged = "download the data again in the terminal";

// "record 3 at byte 64", records counted from 1.
std::string RecordText(int64_t record) {
    return "record " + std::to_string(record) + " at byte " +
           std::to_string((record - 1) * static_cast<int64_t>(kTdxRecordBytes));
}

// "file: record 3 at byte 64".
std::string RecordPlace(const std::string& fileName, int64_t record) {
    return fileName + ": " + RecordText(record);
}

// Checks the size and sizes the columns; false with the error set.
bool StartRecords(std::string_view bytes, const std::string& fileName, bool intraday,
                  PriceRead* read) {
    if (bytes.size() % kTdxRecordBytes != 0) {
        read->error = fileName + ": size " + std::to_string(bytes.size()) +
                      " bytes is not a whole number of 32-byte records (" +
                      std::to_string(bytes.size() % kTdxRecordBytes) + " bytes over at byte " +
                      std::to_string(bytes.size() - bytes.size() % kTdxRecordBytes) +
                      "); if it is cut short, " + kFixDamaged +
                      "; if it is a text file, name it .csv or give --format csv";
        return false;
    }
    read->history.intraday = intraday;
    return true;
}

// The columns sized for every record up front and written through pointers
// that the compiler can keep in registers, instead of a push_back per value.
struct Columns {
    int32_t* date;
    int16_t* minute;
    float *open, *high, *low, *close, *volume;

    Columns(PriceHistory* history, size_t records) {
        history->date.resize(records);
        if (history->intraday) history->minute.resize(records);
        for (auto* column :
             {&history->open, &history->high, &history->low, &history->close, &history->volume}) {
            column->resize(records);
        }
        date = history->date.data();
        minute = history->minute.data();
        open = history->open.data();
        high = history->high.data();
        low = history->low.data();
        close = history->close.data();
        volume = history->volume.data();
    }

    // Cuts every column to the bars kept.
    static void Keep(PriceHistory* history, size_t bars) {
        history->date.resize(bars);
        if (history->intraday) history->minute.resize(bars);
        for (auto* column :
             {&history->open, &history->high, &history->low, &history->close, &history->volume}) {
            column->resize(bars);
        }
    }

    void Set(size_t r, int32_t barDate, const float prices[4], float barVolume) {
        date[r] = barDate;
        open[r] = prices[0];
        high[r] = prices[1];
        low[r] = prices[2];
        close[r] = prices[3];
        volume[r] = barVolume;
    }
};

// 32 zero bytes: no bar, but room that some files keep. Such a record has
// date 0, which no bar has, so only records with an impossible date need
// the test.
bool IsBlankRecord(const char* record) {
    static const char kZeros[kTdxRecordBytes] = {};
    return std::memcmp(record, kZeros, kTdxRecordBytes) == 0;
}

// Records of all zeros, left out of the history.
struct BlankRecords {
    int64_t count = 0;
    int64_t first = 0;  // record number, from 1

    void Note(int64_t record) {
        if (count++ == 0) first = record;
    }
};

// The warning for blank records left out; when they were all the file held,
// the error of no bars says so.
void ReportBlankRecords(const BlankRecords& blanks, size_t kept, PriceRead* read,
                        const std::string& fileName) {
    if (blanks.count == 0) return;
    const std::string count = std::to_string(blanks.count);
    if (kept == 0) {
        read->error += " (" + count + " records of all zeros)";
        return;
    }
    if (!ReadOk(*read)) return;
    const bool one = blanks.count == 1;
    read->messages.push_back(fileName + ": warning: " + count + (one ? " record" : " records") +
                             " of all zeros left out (" + (one ? "" : "the first: ") +
                             RecordText(blanks.first) + "); the analysis sees the file without " +
                             (one ? "it" : "them"));
}

// Dates run on through a month for many records: a date inside the month of
// the last one checked is valid without taking it apart again.
struct DayCheck {
    uint32_t monthFirst = 1, monthLast = 0;  // YYYYMM01 .. YYYYMMDD of its last day

    bool Valid(uint32_t date) {
        if (date >= monthFirst && date <= monthLast) return true;
        if (!IsPackedDate(date)) return false;
        const uint32_t month = date / 100;
        monthFirst = month * 100 + 1;
        uint32_t last = 31;
        while (!IsPackedDate(month * 100 + last)) --last;  // the date itself stops it
        monthLast = month * 100 + last;
        return true;
    }
};

// The four prices of a daily record. When all of them are below 2^24 (about
// always), one division each, independent of each other so that the compiler
// can make them one vector division.
void ScaledPrices(const char* record, int32_t priceScale, float prices[4]) {
    constexpr int32_t kExact = 1 << 24;
    int32_t values[4];
    bool small = true;
    for (int k = 0; k < 4; ++k) {
        values[k] = LoadI32(record + 4 + 4 * k);
        small = small && values[k] > -kExact && values[k] < kExact;
    }
    if (small) {
        const auto scale = static_cast<float>(priceScale);
        for (int k = 0; k < 4; ++k) prices[k] = static_cast<float>(values[k]) / scale;
        return;
    }
    for (int k = 0; k < 4; ++k) prices[k] = ScaledPrice(values[k], priceScale);
}

// The price scale of a daily file, checked against its own turnover: the
// turnover of a bar divided by its volume is about its price (volume in
// shares) or 100 times it (in lots of 100). A typical quotient about 10 or
// 0.1 times the close means that the prices are 10 times off, as with a
// fund's file read at 100 that needs 1000. The median of up to 255 bars
// spread over the file decides; bars without turnover or volume are left
// out.
void CheckPriceScale(std::string_view bytes, int32_t priceScale, const std::string& fileName,
                     PriceRead* read) {
    const size_t records = bytes.size() / kTdxRecordBytes;
    const size_t step = records / 255 + 1;
    std::vector<double> ratios;
    for (size_t r = 0; r < records; r += step) {
        const char* record = bytes.data() + r * kTdxRecordBytes;
        const double turnover = LoadF32(record + 20);
        const double volume = LoadI32(record + 24);
        const double close = static_cast<double>(LoadI32(record + 16)) / priceScale;
        const double ratio = turnover / volume / close;
        if (turnover > 0 && volume > 0 && close > 0 && std::isfinite(ratio)) {
            ratios.push_back(ratio);
        }
    }
    if (ratios.size() < 5) return;
    std::nth_element(ratios.begin(),
                     ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2), ratios.end());
    const double power = std::log10(ratios[ratios.size() / 2]);
    // Beyond a factor of 10^9 no price scale explains the turnover.
    if (!(std::fabs(power) < 9.5)) return;
    const long nearest = std::lround(power);
    if (std::fabs(power - static_cast<double>(nearest)) > 0.3 || nearest % 2 == 0) return;
    const int64_t likely = nearest < 0 ? int64_t{priceScale} * 10 : priceScale / 10;
    std::string advice = "the price scale " + std::to_string(priceScale) + " looks wrong";
    if (IsPowerOfTen(likely)) advice += "; try --price-scale " + std::to_string(likely);
    const std::string factor = std::to_string(static_cast<long>(std::pow(10, std::labs(nearest))));
    read->messages.push_back(fileName + ": warning: turnover / volume is about " +
                             (nearest < 0 ? "1/" + factor + " of" : factor + " times") +
                             " the close, where 1 or 100 times is usual: " + advice);
}

PriceRead Finished(PriceRead read) {
    if (!ReadOk(read)) read.history = PriceHistory{};
    return read;
}

}  // namespace

PriceRead ReadDayRecords(std::string_view bytes, const std::string& fileName, int32_t priceScale) {
    PriceRead read;
    if (!IsPowerOfTen(priceScale)) {
        read.error = fileName + ": the price scale " + std::to_string(priceScale) +
                     " is not a power of ten from 1 to 1000000000";
        return read;
    }
    if (!StartRecords(bytes, fileName, false, &read)) return Finished(std::move(read));
    BarOrder order;
    PriceWarnings warnings;
    const int64_t records = static_cast<int64_t>(bytes.size() / kTdxRecordBytes);
    Columns columns(&read.history, static_cast<size_t>(records));
    DayCheck days;
    BlankRecords blanks;
    size_t kept = 0;
    for (int64_t r = 0; r < records; ++r) {
        const char* record = bytes.data() + r * static_cast<int64_t>(kTdxRecordBytes);
        const uint32_t date = LoadU32(record);
        if (!days.Valid(date)) {
            if (IsBlankRecord(record)) {
                blanks.Note(r + 1);
                continue;
            }
            read.error = RecordPlace(fileName, r + 1) + ": impossible date " +
                         std::to_string(date) + "; " + kFixDamaged;
            return Finished(std::move(read));
        }
        float prices[4];
        ScaledPrices(record, priceScale, prices);
        if (NeedsPriceWarning(prices[1], prices[2])) {
            NotePrices(&warnings, RecordPlace(fileName, r + 1), prices[1], prices[2]);
        }
        NoteBar(&order, BarKey(static_cast<int32_t>(date), 0), r + 1);
        columns.Set(kept++, static_cast<int32_t>(date), prices,
                    static_cast<float>(LoadI32(record + 24)));
    }
    if (blanks.count > 0) Columns::Keep(&read.history, kept);
    FinishRead(&read, order, warnings, fileName,
               [&fileName](int64_t record) { return RecordPlace(fileName, record); });
    ReportBlankRecords(blanks, kept, &read, fileName);
    if (ReadOk(read) && !RunsNewestFirst(order)) {
        CheckPriceScale(bytes, priceScale, fileName, &read);
    }
    return Finished(std::move(read));
}

PriceRead ReadMinuteRecords(std::string_view bytes, const std::string& fileName) {
    PriceRead read;
    if (!StartRecords(bytes, fileName, true, &read)) return Finished(std::move(read));
    BarOrder order;
    PriceWarnings warnings;
    const int64_t records = static_cast<int64_t>(bytes.size() / kTdxRecordBytes);
    Columns columns(&read.history, static_cast<size_t>(records));
    static const char* const kPriceNames[] = {"open", "high", "low", "close"};
    // Many bars of a day in a row share its date, checked and packed once.
    uint32_t lastPacked = 1u << 16;  // no uint16 date
    int32_t date = 0;
    BlankRecords blanks;
    size_t kept = 0;
    for (int64_t r = 0; r < records; ++r) {
        const char* record = bytes.data() + r * static_cast<int64_t>(kTdxRecordBytes);
        const uint16_t packedDate = LoadU16(record);
        const uint16_t minutes = LoadU16(record + 2);
        const int year = packedDate / 2048 + 2004;
        const int month = packedDate % 2048 / 100;
        const int day = packedDate % 2048 % 100;
        if (packedDate != lastPacked && !IsCalendarDate(year, month, day)) {
            if (IsBlankRecord(record)) {
                blanks.Note(r + 1);
                continue;
            }
            read.error = RecordPlace(fileName, r + 1) + ": impossible date " +
                         std::to_string(packedDate) + " (year " + std::to_string(year) +
                         ", month " + std::to_string(month) + ", day " + std::to_string(day) +
                         "); " + kFixDamaged;
            return Finished(std::move(read));
        }
        if (minutes >= 24 * 60) {
            read.error = RecordPlace(fileName, r + 1) + ": impossible time " +
                         std::to_string(minutes) + " minutes after midnight; " + kFixDamaged;
            return Finished(std::move(read));
        }
        float prices[4];
        for (int k = 0; k < 4; ++k) {
            prices[k] = LoadF32(record + 4 + 4 * k);
            if (!std::isfinite(prices[k])) {
                read.error = RecordPlace(fileName, r + 1) + ": " + kPriceNames[k] +
                             " is not a finite number; " + kFixDamaged;
                return Finished(std::move(read));
            }
        }
        if (NeedsPriceWarning(prices[1], prices[2])) {
            NotePrices(&warnings, RecordPlace(fileName, r + 1), prices[1], prices[2]);
        }
        if (packedDate != lastPacked) {
            lastPacked = packedDate;
            date = PackDate(year, month, day);
        }
        const auto minute = static_cast<int16_t>(minutes);
        NoteBar(&order, BarKey(date, minute), r + 1);
        columns.minute[kept] = minute;
        columns.Set(kept++, date, prices, static_cast<float>(LoadI32(record + 24)));
    }
    if (blanks.count > 0) Columns::Keep(&read.history, kept);
    FinishRead(&read, order, warnings, fileName,
               [&fileName](int64_t record) { return RecordPlace(fileName, record); });
    ReportBlankRecords(blanks, kept, &read, fileName);
    return Finished(std::move(read));
}

}  // namespace strokeseg::readers
