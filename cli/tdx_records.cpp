/*
 * Decodes files of fixed 32-byte little-endian records, daily or intraday, into the columns of a
 * PriceHistory. Both readers run the same way: StartRecords checks the size, then each record is
 * decoded, checked, noted in a BarOrder and appended, and FinishRead gets that order and the
 * warning count at the end. The first impossible value stops the read with an error naming the
 * record and its byte offset. Returns after StartRecords go through Finished, so a failed read
 * carries no bars.
 */
#include "tdx_records.h"

#include <cmath>
#include <cstring>

#include "bar_order.h"
#include "calendar.h"
#include "price_text.h"
#include "reader_common.h"

namespace {

uint32_t LoadU32(const char* p) {
    // Going through unsigned char keeps bytes above 127 from sign-extending, and reading byte by
    // byte needs no alignment and gives the same value on any host: 64 00 00 00 in hex is 100.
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
    // Copies the bits unchanged, so FF FF FF FF reads as -1.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

float LoadF32(const char* p) {
    const uint32_t bits = LoadU32(p);
    float value;
    // Any bit pattern can come out, NaN and infinity included, so the caller has to check the
    // value.
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// "file: record 3 at byte 64", records counted from 1.
std::string RecordPlace(const std::string& fileName, int64_t record) {
    return fileName + ": record " + std::to_string(record) + " at byte " +
           std::to_string((record - 1) * static_cast<int64_t>(kTdxRecordBytes));
}

// Checks the size and sizes the columns; false with the error set.
bool StartRecords(std::string_view bytes, const std::string& fileName, bool intraday,
                  PriceRead* read) {
    // With 70 bytes, two records fit and the message reports 6 bytes over at byte 64. Empty input
    // passes, as 0 is a multiple of 32.
    if (bytes.size() % kTdxRecordBytes != 0) {
        read->error = fileName + ": size " + std::to_string(bytes.size()) +
                      " bytes is not a whole number of 32-byte records (" +
                      std::to_string(bytes.size() % kTdxRecordBytes) + " bytes over at byte " +
                      std::to_string(bytes.size() - bytes.size() % kTdxRecordBytes) + ")";
        return false;
    }
    read->history.intraday = intraday;
    ReserveBars(&read->history, bytes.size() / kTdxRecordBytes, true, true);
    return true;
}

// The prices come in the order open, high, low, close. Each column grows by one, so an index means
// the same bar in all of them; the minute column is left to ReadMinuteRecords.
void AddBar(PriceHistory* history, int32_t date, const float prices[4], float volume) {
    history->date.push_back(date);
    history->open.push_back(prices[0]);
    history->high.push_back(prices[1]);
    history->low.push_back(prices[2]);
    history->close.push_back(prices[3]);
    history->volume.push_back(volume);
}

PriceRead Finished(PriceRead read) {
    if (!ReadOk(read)) read.history = PriceHistory{};
    return read;
}

}  // namespace

// Reads the date at byte 0, four integer prices from byte 4 and the volume at byte 24; bytes 20 to
// 23 and 28 to 31 are not used. The scale is checked before any record is looked at.
PriceRead ReadDayRecords(std::string_view bytes, const std::string& fileName, int32_t priceScale) {
    PriceRead read;
    if (!IsPowerOfTen(priceScale)) {
        read.error = fileName + ": the price scale " + std::to_string(priceScale) +
                     " is not a power of ten from 1 to 1000000000";
        return read;
    }
    if (!StartRecords(bytes, fileName, false, &read)) return Finished(std::move(read));
    BarOrder order;
    int64_t warned = 0;
    const int64_t records = static_cast<int64_t>(bytes.size() / kTdxRecordBytes);
    for (int64_t r = 0; r < records; ++r) {
        const char* record = bytes.data() + r * static_cast<int64_t>(kTdxRecordBytes);
        const uint32_t date = LoadU32(record);
        if (!IsPackedDate(date)) {
            read.error = RecordPlace(fileName, r + 1) + ": impossible date " + std::to_string(date);
            return Finished(std::move(read));
        }
        float prices[4];
        for (int k = 0; k < 4; ++k)
            prices[k] = ScaledPrice(LoadI32(record + 4 + 4 * k), priceScale);
        // A high below the low is only a warning, and the bar is still added.
        if (prices[1] < prices[2]) {
            WarnHighBelowLow(&read, &warned, RecordPlace(fileName, r + 1), prices[1], prices[2]);
        }
        // A daily bar has no time of day, so its key uses minute 0. Records are numbered from 1,
        // as RecordPlace expects.
        NoteBar(&order, BarKey(static_cast<int32_t>(date), 0), r + 1);
        // A float holds whole numbers exactly only up to 16777216; larger volumes are rounded.
        AddBar(&read.history, static_cast<int32_t>(date), prices,
               static_cast<float>(LoadI32(record + 24)));
    }
    FinishRead(&read, order, warned, fileName,
               [&fileName](int64_t record) { return RecordPlace(fileName, record); });
    return Finished(std::move(read));
}

// Differs from the daily layout in its first 20 bytes: a 16-bit date, a 16-bit minute of the day,
// and prices stored as floats, which need no scale.
PriceRead ReadMinuteRecords(std::string_view bytes, const std::string& fileName) {
    PriceRead read;
    if (!StartRecords(bytes, fileName, true, &read)) return Finished(std::move(read));
    BarOrder order;
    int64_t warned = 0;
    const int64_t records = static_cast<int64_t>(bytes.size() / kTdxRecordBytes);
    static const char* const kPriceNames[] = {"open", "high", "low", "close"};
    for (int64_t r = 0; r < records; ++r) {
        const char* record = bytes.data() + r * static_cast<int64_t>(kTdxRecordBytes);
        const uint16_t packedDate = LoadU16(record);
        const uint16_t minutes = LoadU16(record + 2);
        // The date is (year - 2004) * 2048 + month * 100 + day. For 10841, 10841 / 2048 gives 5,
        // so 2009, and the remainder 601 gives month 6 and day 1. Sixteen bits reach from 2004 to
        // 2035.
        const int year = packedDate / 2048 + 2004;
        const int month = packedDate % 2048 / 100;
        const int day = packedDate % 2048 % 100;
        if (!IsCalendarDate(year, month, day)) {
            read.error = RecordPlace(fileName, r + 1) + ": impossible date " +
                         std::to_string(packedDate) + " (year " + std::to_string(year) +
                         ", month " + std::to_string(month) + ", day " + std::to_string(day) + ")";
            return Finished(std::move(read));
        }
        // The value is unsigned, so only the upper end needs a check: 1439 is 23:59, 1440 is
        // refused.
        if (minutes >= 24 * 60) {
            read.error = RecordPlace(fileName, r + 1) + ": impossible time " +
                         std::to_string(minutes) + " minutes after midnight";
            return Finished(std::move(read));
        }
        float prices[4];
        for (int k = 0; k < 4; ++k) {
            prices[k] = LoadF32(record + 4 + 4 * k);
            // This has to come before the high and low comparison, which is false for a NaN and
            // would let it through.
            if (!std::isfinite(prices[k])) {
                read.error = RecordPlace(fileName, r + 1) + ": " + kPriceNames[k] +
                             " is not a finite number";
                return Finished(std::move(read));
            }
        }
        if (prices[1] < prices[2]) {
            WarnHighBelowLow(&read, &warned, RecordPlace(fileName, r + 1), prices[1], prices[2]);
        }
        const int32_t date = PackDate(year, month, day);
        // Fits in 16 signed bits because the value is below 1440 here.
        const auto minute = static_cast<int16_t>(minutes);
        NoteBar(&order, BarKey(date, minute), r + 1);
        AddBar(&read.history, date, prices, static_cast<float>(LoadI32(record + 24)));
        read.history.minute.push_back(minute);
    }
    FinishRead(&read, order, warned, fileName,
               [&fileName](int64_t record) { return RecordPlace(fileName, record); });
    return Finished(std::move(read));
}
