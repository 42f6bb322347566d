// The analysis library from C++: the C API of <strokeseg/analysis.h> with its
// objects owned and its errors thrown (std::bad_alloc when the library could
// not get memory, std::invalid_argument for what it refuses).
//
//   strokeseg::analysis::Stream live;
//   live.Append(high, low, close);      // a new forming bar
//   live.UpdateLast(high, low, close);  // new values for it
//   for (const strokeseg_change& c : live.Changes()) ...
//
//   auto rows = strokeseg::analysis::History(high, low, close);
//   auto zones = strokeseg::analysis::ZoneHistory(high, low, close);
//
// Series are std::vector<float>, or pointers to `bars` floats each (a
// span's data() and size()); doubles, as vectors or pointers, are rounded
// to float once each, as the Python module converts them, and then taken
// as those floats.
#ifndef STROKESEG_ANALYSIS_HPP
#define STROKESEG_ANALYSIS_HPP

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "analysis.h"

namespace strokeseg::analysis {

inline void Check(int result) {
    if (result == STROKESEG_OK) return;
    if (result == STROKESEG_NO_MEMORY) throw std::bad_alloc();
    throw std::invalid_argument(std::string("strokeseg: ") + strokeseg_error_text(result));
}

inline int32_t BarsOf(size_t size) {
    if (size > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw std::invalid_argument("strokeseg: more bars than one series holds");
    }
    return static_cast<int32_t>(size);
}

template <typename Item>
std::vector<Item> Copied(const Item* items, int32_t count) {
    return count > 0 ? std::vector<Item>(items, items + count) : std::vector<Item>();
}

// High, low and third of `bars` bars, as the C API takes them.
struct Prices {
    const float* high;
    const float* low;
    const float* third;
    int32_t bars;
};

inline void CheckSameLength(size_t high, size_t low, size_t third) {
    if (low != high || third != high) {
        throw std::invalid_argument("strokeseg: series of different lengths");
    }
}

// use(Prices) on the series: floats as they are, doubles rounded to float
// once each.
template <typename Real, typename Use>
auto WithPrices(const Real* high, const Real* low, const Real* third, size_t bars, const Use& use) {
    static_assert(std::is_same<Real, float>::value || std::is_same<Real, double>::value,
                  "strokeseg: series of float or double");
    const int32_t count = BarsOf(bars);
    if constexpr (std::is_same<Real, float>::value) {
        return use(Prices{high, low, third, count});
    } else {
        std::vector<float> rounded(3 * bars);
        for (size_t i = 0; i < bars; ++i) {
            rounded[i] = static_cast<float>(high[i]);
            rounded[bars + i] = static_cast<float>(low[i]);
            rounded[2 * bars + i] = static_cast<float>(third[i]);
        }
        return use(Prices{rounded.data(), rounded.data() + bars, rounded.data() + 2 * bars, count});
    }
}

template <typename Real, typename Use>
auto WithPrices(const std::vector<Real>& high, const std::vector<Real>& low,
                const std::vector<Real>& third, const Use& use) {
    CheckSameLength(high.size(), low.size(), third.size());
    return WithPrices(high.data(), low.data(), third.data(), high.size(), use);
}

// Only double deduces it: a call with braced lists takes the float overload.
template <typename Real>
using IfDouble = std::enable_if_t<std::is_same<Real, double>::value, int>;

struct Lists {
    std::vector<strokeseg_point> strokes;      // stroke endpoints, oldest first
    std::vector<strokeseg_point> segments;     // segment extremes, oldest first
    std::vector<strokeseg_zone> strokeZones;   // zones of the strokes, in the order they formed
    std::vector<strokeseg_zone> segmentZones;  // zones of the segments
};

// The lists of a whole series; the two output series too when asked for.
inline Lists AnalyzePrices(const Prices& prices, std::vector<float>* strokes,
                           std::vector<float>* segments) {
    const auto size = static_cast<size_t>(prices.bars);
    if (strokes != nullptr) strokes->resize(size);
    if (segments != nullptr) segments->resize(size);
    strokeseg_lists* lists = nullptr;
    Check(strokeseg_analyze(prices.bars, prices.high, prices.low, prices.third,
                            strokes != nullptr ? strokes->data() : nullptr,
                            segments != nullptr ? segments->data() : nullptr, &lists));
    const std::unique_ptr<strokeseg_lists, void (*)(strokeseg_lists*)> owned(lists,
                                                                             strokeseg_lists_free);
    return Lists{Copied(strokeseg_lists_points(lists, STROKESEG_STROKE),
                        strokeseg_lists_count(lists, STROKESEG_STROKE)),
                 Copied(strokeseg_lists_points(lists, STROKESEG_SEGMENT),
                        strokeseg_lists_count(lists, STROKESEG_SEGMENT)),
                 Copied(strokeseg_lists_zones(lists, STROKESEG_STROKE),
                        strokeseg_lists_zone_count(lists, STROKESEG_STROKE)),
                 Copied(strokeseg_lists_zones(lists, STROKESEG_SEGMENT),
                        strokeseg_lists_zone_count(lists, STROKESEG_SEGMENT))};
}

inline Lists Analyze(const std::vector<float>& high, const std::vector<float>& low,
                     const std::vector<float>& third, std::vector<float>* strokes = nullptr,
                     std::vector<float>* segments = nullptr) {
    return WithPrices(high, low, third,
                      [&](const Prices& p) { return AnalyzePrices(p, strokes, segments); });
}
template <typename Real, IfDouble<Real> = 0>
Lists Analyze(const std::vector<Real>& high, const std::vector<Real>& low,
              const std::vector<Real>& third, std::vector<float>* strokes = nullptr,
              std::vector<float>* segments = nullptr) {
    return WithPrices(high, low, third,
                      [&](const Prices& p) { return AnalyzePrices(p, strokes, segments); });
}
template <typename Real>
Lists Analyze(const Real* high, const Real* low, const Real* third, size_t bars,
              std::vector<float>* strokes = nullptr, std::vector<float>* segments = nullptr) {
    return WithPrices(high, low, third, bars,
                      [&](const Prices& p) { return AnalyzePrices(p, strokes, segments); });
}

// The as-of history of a whole series.
inline std::vector<strokeseg_row> HistoryOfPrices(const Prices& prices) {
    strokeseg_history* history = nullptr;
    Check(strokeseg_history_build(prices.bars, prices.high, prices.low, prices.third, &history));
    const std::unique_ptr<strokeseg_history, void (*)(strokeseg_history*)> owned(
        history, strokeseg_history_free);
    return Copied(strokeseg_history_rows(history), strokeseg_history_count(history));
}

inline std::vector<strokeseg_row> History(const std::vector<float>& high,
                                          const std::vector<float>& low,
                                          const std::vector<float>& third) {
    return WithPrices(high, low, third, HistoryOfPrices);
}
template <typename Real, IfDouble<Real> = 0>
std::vector<strokeseg_row> History(const std::vector<Real>& high, const std::vector<Real>& low,
                                   const std::vector<Real>& third) {
    return WithPrices(high, low, third, HistoryOfPrices);
}
template <typename Real>
std::vector<strokeseg_row> History(const Real* high, const Real* low, const Real* third,
                                   size_t bars) {
    return WithPrices(high, low, third, bars, HistoryOfPrices);
}

// The as-of zone history of a whole series.
inline std::vector<strokeseg_zone_row> ZoneHistoryOfPrices(const Prices& prices) {
    strokeseg_zone_history* history = nullptr;
    Check(
        strokeseg_zone_history_build(prices.bars, prices.high, prices.low, prices.third, &history));
    const std::unique_ptr<strokeseg_zone_history, void (*)(strokeseg_zone_history*)> owned(
        history, strokeseg_zone_history_free);
    return Copied(strokeseg_zone_history_rows(history), strokeseg_zone_history_count(history));
}

inline std::vector<strokeseg_zone_row> ZoneHistory(const std::vector<float>& high,
                                                   const std::vector<float>& low,
                                                   const std::vector<float>& third) {
    return WithPrices(high, low, third, ZoneHistoryOfPrices);
}
template <typename Real, IfDouble<Real> = 0>
std::vector<strokeseg_zone_row> ZoneHistory(const std::vector<Real>& high,
                                            const std::vector<Real>& low,
                                            const std::vector<Real>& third) {
    return WithPrices(high, low, third, ZoneHistoryOfPrices);
}
template <typename Real>
std::vector<strokeseg_zone_row> ZoneHistory(const Real* high, const Real* low, const Real* third,
                                            size_t bars) {
    return WithPrices(high, low, third, bars, ZoneHistoryOfPrices);
}

// Bars one at a time; see strokeseg_stream in <strokeseg/analysis.h>. A call
// that throws leaves the stream as it was (AppendBars: with the bars before
// the failure appended). Every member, const or not, may be called from
// several threads at once: each holds the stream's lock for its call.
class Stream {
  private:
    struct Held {
        std::mutex lock;  // a read too may finish the work of the calls before it
        strokeseg_stream* stream;
        ~Held() { strokeseg_stream_free(stream); }
    };

    template <typename Call>
    auto Locked(const Call& call) const {
        const std::lock_guard<std::mutex> hold(held_->lock);
        return call(held_->stream);
    }

    std::unique_ptr<Held> held_;

  public:
    Stream() : held_(new Held{{}, strokeseg_stream_new()}) {
        if (held_->stream == nullptr) throw std::bad_alloc();
    }

    void Append(float high, float low, float third) {
        Locked([&](strokeseg_stream* s) { Check(strokeseg_stream_append(s, high, low, third)); });
    }
    // Bars as series, oldest first, as Append on each would. On failure the
    // bars before those for which no memory could be had are appended.
    void AppendBars(const std::vector<float>& high, const std::vector<float>& low,
                    const std::vector<float>& third) {
        WithPrices(high, low, third, [&](const Prices& p) { AppendPrices(p); });
    }
    template <typename Real, IfDouble<Real> = 0>
    void AppendBars(const std::vector<Real>& high, const std::vector<Real>& low,
                    const std::vector<Real>& third) {
        WithPrices(high, low, third, [&](const Prices& p) { AppendPrices(p); });
    }
    template <typename Real>
    void AppendBars(const Real* high, const Real* low, const Real* third, size_t bars) {
        WithPrices(high, low, third, bars, [&](const Prices& p) { AppendPrices(p); });
    }
    void AppendPrices(const Prices& prices) {
        Locked([&](strokeseg_stream* s) {
            Check(strokeseg_stream_append_bars(s, prices.bars, prices.high, prices.low,
                                               prices.third, nullptr));
        });
    }
    void UpdateLast(float high, float low, float third) {
        Locked(
            [&](strokeseg_stream* s) { Check(strokeseg_stream_update_last(s, high, low, third)); });
    }

    int32_t Bars() const { return Locked(strokeseg_stream_bars); }
    std::vector<strokeseg_point> Points(int32_t level) const {
        return Locked([&](strokeseg_stream* s) {
            return Copied(strokeseg_stream_points(s, level), strokeseg_stream_count(s, level));
        });
    }
    std::vector<strokeseg_change> Changes() const {
        return Locked([](strokeseg_stream* s) {
            return Copied(strokeseg_stream_changes(s), strokeseg_stream_change_count(s));
        });
    }
    // The zones of one level, and what the last call changed in them.
    std::vector<strokeseg_zone> Zones(int32_t level) const {
        return Locked([&](strokeseg_stream* s) {
            return Copied(strokeseg_stream_zones(s, level), strokeseg_stream_zone_count(s, level));
        });
    }
    std::vector<strokeseg_zone_change> ZoneChanges() const {
        return Locked([](strokeseg_stream* s) {
            return Copied(strokeseg_stream_zone_changes(s), strokeseg_stream_zone_change_count(s));
        });
    }
    // The bars outside which the last call kept the segment line; -1, -1
    // when it kept it all.
    std::pair<int32_t, int32_t> LineRange() const {
        std::pair<int32_t, int32_t> range{-1, -1};
        Locked([&](strokeseg_stream* s) {
            strokeseg_stream_line_range(s, &range.first, &range.second);
        });
        return range;
    }
    // The two output series on the bars seen so far.
    void Series(std::vector<float>* strokes, std::vector<float>* segments) const {
        Locked([&](strokeseg_stream* s) {
            const auto bars = static_cast<size_t>(strokeseg_stream_bars(s));
            if (strokes != nullptr) strokes->resize(bars);
            if (segments != nullptr) segments->resize(bars);
            Check(strokeseg_stream_series(s, strokes != nullptr ? strokes->data() : nullptr,
                                          segments != nullptr ? segments->data() : nullptr));
        });
    }
};

}  // namespace strokeseg::analysis

#endif
