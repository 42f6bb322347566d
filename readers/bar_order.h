// Checks that the bars of a file run strictly one way, oldest first or newest
// first, while the reader goes through them once.
//
// The way is decided by the first and the last bar; the first place that
// goes against it (or repeats the time before it) is the error. Keys order
// bars by time: YYYYMMDD * 10000 + minutes.
#pragma once

#include <cstdint>

namespace strokeseg::readers {

struct OrderBreak {
    int64_t place = -1;  // line or record number, -1 when there is none
    int64_t before = 0;  // key of the bar before it
    int64_t key = 0;     // key of the bar at place
};

struct BarOrder {
    int64_t count = 0;
    int64_t first = 0;
    int64_t last = 0;
    OrderBreak notRising;   // first bar not later than the one before it
    OrderBreak notFalling;  // first bar not earlier than the one before it
};

inline int64_t BarKey(int32_t date, int16_t minute) {
    return static_cast<int64_t>(date) * 10000 + minute;
}

inline void NoteBar(BarOrder* order, int64_t key, int64_t place) {
    if (order->count == 0) order->first = key;
    if (order->count > 0) {
        const int64_t before = order->last;
        if (key <= before && order->notRising.place < 0) order->notRising = {place, before, key};
        if (key >= before && order->notFalling.place < 0) order->notFalling = {place, before, key};
    }
    order->last = key;
    ++order->count;
}

inline bool RunsNewestFirst(const BarOrder& order) { return order.last < order.first; }

// The place that breaks the file's way, or one with place -1.
inline const OrderBreak& FirstBreak(const BarOrder& order) {
    return RunsNewestFirst(order) ? order.notFalling : order.notRising;
}

}  // namespace strokeseg::readers
