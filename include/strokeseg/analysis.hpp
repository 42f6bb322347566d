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
#ifndef STROKESEG_ANALYSIS_HPP
#define STROKESEG_ANALYSIS_HPP

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

#include "analysis.h"

namespace strokeseg::analysis {

inline void Check(int result) {
    if (result == STROKESEG_OK) return;
    if (result == STROKESEG_NO_MEMORY) throw std::bad_alloc();
    throw std::invalid_argument(result == STROKESEG_NO_BAR ? "strokeseg: no bar to update"
                                                           : "strokeseg: argument refused");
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

struct Lists {
    std::vector<strokeseg_point> strokes;      // stroke endpoints, oldest first
    std::vector<strokeseg_point> segments;     // segment extremes, oldest first
    std::vector<strokeseg_zone> strokeZones;   // zones of the strokes, in the order they formed
    std::vector<strokeseg_zone> segmentZones;  // zones of the segments
};

// The lists of a whole series; the two output series too when asked for.
inline Lists Analyze(const std::vector<float>& high, const std::vector<float>& low,
                     const std::vector<float>& third, std::vector<float>* strokes = nullptr,
                     std::vector<float>* segments = nullptr) {
    const int32_t bars = BarsOf(high.size());
    if (low.size() != high.size() || third.size() != high.size()) {
        throw std::invalid_argument("strokeseg: series of different lengths");
    }
    if (strokes != nullptr) strokes->resize(high.size());
    if (segments != nullptr) segments->resize(high.size());
    strokeseg_lists* lists = nullptr;
    Check(strokeseg_analyze(bars, high.data(), low.data(), third.data(),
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

// The as-of history of a whole series.
inline std::vector<strokeseg_row> History(const std::vector<float>& high,
                                          const std::vector<float>& low,
                                          const std::vector<float>& third) {
    const int32_t bars = BarsOf(high.size());
    if (low.size() != high.size() || third.size() != high.size()) {
        throw std::invalid_argument("strokeseg: series of different lengths");
    }
    strokeseg_history* history = nullptr;
    Check(strokeseg_history_build(bars, high.data(), low.data(), third.data(), &history));
    const std::unique_ptr<strokeseg_history, void (*)(strokeseg_history*)> owned(
        history, strokeseg_history_free);
    return Copied(strokeseg_history_rows(history), strokeseg_history_count(history));
}

// The as-of zone history of a whole series.
inline std::vector<strokeseg_zone_row> ZoneHistory(const std::vector<float>& high,
                                                   const std::vector<float>& low,
                                                   const std::vector<float>& third) {
    const int32_t bars = BarsOf(high.size());
    if (low.size() != high.size() || third.size() != high.size()) {
        throw std::invalid_argument("strokeseg: series of different lengths");
    }
    strokeseg_zone_history* history = nullptr;
    Check(strokeseg_zone_history_build(bars, high.data(), low.data(), third.data(), &history));
    const std::unique_ptr<strokeseg_zone_history, void (*)(strokeseg_zone_history*)> owned(
        history, strokeseg_zone_history_free);
    return Copied(strokeseg_zone_history_rows(history), strokeseg_zone_history_count(history));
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
        const int32_t bars = BarsOf(high.size());
        if (low.size() != high.size() || third.size() != high.size()) {
            throw std::invalid_argument("strokeseg: series of different lengths");
        }
        Locked([&](strokeseg_stream* s) {
            Check(strokeseg_stream_append_bars(s, bars, high.data(), low.data(), third.data(),
                                               nullptr));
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
