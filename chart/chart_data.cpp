/*
 * Chooses how prices become whole numbers and packs columns of whole numbers into short text.
 * PriceDecimals picks a number of decimals from the chart's prices, and TicksOf turns one price
 * into a count at that scale. DeltaColumn takes the differences between neighbours, folds their
 * signs away, writes them in variable length and codes the bytes as Base64. A reader has to undo
 * these steps in reverse and needs the same decimals to get prices back.
 */
#include "chart_data.h"

#include <cmath>

#include "chart_layout.h"

namespace strokeseg::chart {

namespace {

// Tick counts stay far below 2^53, where the page's numbers stop being
// whole, also after the differences are added up again.
constexpr double kMaxTicks = 1125899906842624.0;  // 2^50

double PowerOfTen(int decimals) {
    double power = 1.0;
    for (int i = 0; i < decimals; ++i) power *= 10.0;
    return power;
}

// Seven bits a byte, lowest first, with the high bit set on every byte but the last: 300 becomes
// AC 02.
void AppendVarint(uint64_t value, std::string* bytes) {
    while (value >= 0x80) {
        bytes->push_back(static_cast<char>((value & 0x7F) | 0x80));
        value >>= 7;
    }
    bytes->push_back(static_cast<char>(value));
}

// Interleaves the signs so that small differences either way stay short: 0, -1, 1, -2 become 0, 1,
// 2, 3.
uint64_t Fold(int64_t value) {
    // Two's complement arithmetic on unsigned values: no overflow for any
    // difference of two int64 values.
    const auto bits = static_cast<uint64_t>(value);
    return (bits << 1) ^ (value < 0 ? ~uint64_t{0} : uint64_t{0});
}

// The visitor is passed by value, so it must capture by reference whatever it gathers.
template <typename Visit>
void ForEachPrice(const ChartInput& input, Visit visit) {
    for (const ChartBar& bar : input.bars) {
        if (!IsDrawableBar(bar)) continue;
        for (const float price : {bar.open, bar.high, bar.low, bar.close}) {
            if (IsDrawablePrice(price)) visit(price);
        }
    }
    for (const auto* points : {&input.strokeEndpoints, &input.segmentExtremes}) {
        for (const ChartPoint& point : *points) {
            if (IsDrawablePrice(point.value)) visit(point.value);
        }
    }
    for (const ChartKnownPoint& row : input.asOf) {
        if (IsDrawablePrice(row.point.value)) visit(row.point.value);
    }
    for (const ChartZone& zone : input.zones) {
        for (const float price : {zone.zd, zone.zg}) {
            if (IsDrawablePrice(price)) visit(price);
        }
    }
}

}  // namespace

std::string Base64(const uint8_t* bytes, size_t count) {
    static constexpr char kDigits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    text.reserve((count + 2) / 3 * 4);
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        const uint32_t group =
            uint32_t{bytes[i]} << 16 | uint32_t{bytes[i + 1]} << 8 | bytes[i + 2];
        for (int shift = 18; shift >= 0; shift -= 6) text.push_back(kDigits[(group >> shift) & 63]);
    }
    // One byte left over gives two digits and "==", two bytes give three digits and "=".
    if (i < count) {
        const bool two = i + 1 < count;
        const uint32_t group = uint32_t{bytes[i]} << 16 | (two ? uint32_t{bytes[i + 1]} << 8 : 0u);
        text.push_back(kDigits[group >> 18]);
        text.push_back(kDigits[(group >> 12) & 63]);
        text.push_back(two ? kDigits[(group >> 6) & 63] : '=');
        text.push_back('=');
    }
    return text;
}

// The first value is stored as its difference from 0. For 5, 3 the differences 5, -2 fold to 10,
// 3, and the bytes 0A 03 become "CgM=".
std::string DeltaColumn(const std::vector<int64_t>& values) {
    std::string bytes;
    bytes.reserve(values.size() * 2);
    int64_t before = 0;
    for (const int64_t value : values) {
        // Subtracted as unsigned, so that no pair of values overflows.
        const auto difference =
            static_cast<int64_t>(static_cast<uint64_t>(value) - static_cast<uint64_t>(before));
        AppendVarint(Fold(difference), &bytes);
        before = value;
    }
    return Base64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

int PriceDecimals(const ChartInput& input) {
    double largest = 0.0;
    // A price too large to count even in whole ticks (a corrupt one) sets no
    // limit; the page leaves it out.
    ForEachPrice(input, [&](float price) {
        if (price < kMaxTicks) largest = std::fmax(largest, double{price});
    });
    int most = kMaxPriceDecimals;
    while (most > 0 && largest * PowerOfTen(most) >= kMaxTicks) --most;
    // Takes the fewest decimals that give every price back as the same float. For 12.5, 0 decimals
    // gives 13 and fails, 1 gives 125 / 10 and fits. The comparison is in float because 10.1f is
    // not exactly 10.1 as a double. If no smaller count fits, the largest allowed one is used and
    // prices are rounded.
    for (int decimals = 0; decimals < most; ++decimals) {
        const double scale = PowerOfTen(decimals);
        bool exact = true;
        ForEachPrice(input, [&](float price) {
            exact = exact && (price * scale >= kMaxTicks ||
                              static_cast<float>(std::round(price * scale) / scale) == price);
        });
        if (exact) return decimals;
    }
    return most;
}

int64_t TicksOf(float value, int decimals) {
    if (!IsDrawablePrice(value)) return 0;
    const double ticks = std::round(double{value} * PowerOfTen(decimals));
    return ticks < kMaxTicks ? static_cast<int64_t>(ticks) : 0;
}

}  // namespace strokeseg::chart
