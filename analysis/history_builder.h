// The as-of history's builder, over a follower of the lists of every result
// (the zone history follows them; the point history follows nothing).
//
// A Follower has kFollows and, where that is true,
//   Follow(t, level, points, count, firstChanged)
// told, in bar order and of one result the strokes before the segments,
// every result whose list of level changed: it is points[0..count), the
// same as in the result before it below firstChanged. A builder followed so
// writes no rows of the stroke endpoints, which its follower has.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/huge_pages.h"
#include "common/select.h"
#include "common/series.h"
#include "engine.h"
#include "history_segments.h"
#include "inlining.h"
#include "pass_events.h"
#include "strokes/stroke_machine.h"

namespace strokeseg::analysis {

// The point history alone.
struct NoListFollower {
    static constexpr bool kFollows = false;
};

// rowOf[i] is the open row of item i of the list, which held the items of
// those rows. From firstChanged on, the items that left the result at bar t
// get their rows closed, those that entered it rows opened, and those that
// stayed keep theirs.
void FollowList(int32_t t, int32_t level, const std::vector<strokeseg_point>& list,
                int32_t firstChanged, std::vector<int32_t>* rowOf,
                std::vector<strokeseg_row>* rows);

// The rows of every prefix result from the events of the pass. Every
// endpoint enters the result at its bar + 1: a fractal is decided once the
// merged bar after its middle one opens (that bar lies on the same side of
// the middle for its whole life, so the last window decides it as its close
// will), which is the bar after its mark. It leaves the result, when a
// further one of the same kind replaces it, at that one's bar + 1. The
// stroke rows follow from the endpoints alone; the segment extremes are
// evaluated from the marks of the result at bar t: the final endpoints'
// (stable), the last endpoint's and bar t's. Bar 0 holds no extreme.
template <typename Follower>
class HistoryBuilder {
  public:
    HistoryBuilder(int32_t bars, const float* third, std::vector<strokeseg_row>* rows,
                   Follower* follower)
        : bars_(bars), third_(third), rows_(rows), follower_(follower) {
        // Room for the segment extremes of most series (about one in forty
        // bars): grown by doubling, the lists would copy themselves and
        // take fresh pages several times over.
        const size_t extremes = static_cast<size_t>(bars) / 16 + 16;
        segments_.steps.written.reserve(extremes);
        segments_.published.reserve(extremes);
        segments_.rowOf.reserve(extremes);
        if (IsMark(third[0])) AddStableMark(&segments_, Mark{0, third[0]});
        // Most series give about a stroke endpoint every five bars.
        if constexpr (Follower::kFollows) strokes_.reserve(static_cast<size_t>(bars) / 4 + 16);
    }

    // The next events: each tells what became of the endpoint before it.
    STROKESEG_NOINLINE void Take(const StrokeEvent* events, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            if (hasPending_) Enter(pending_, GoneAt(events[i]));
            pending_ = events[i];
            hasPending_ = true;
        }
    }

    // After the last event: the last endpoint stays, as where an event
    // that replaces nothing came after it.
    void Finish() {
        const StrokeEvent end{bars_, 0.0f, FractalNone, 0};
        Take(&end, 1);
        Stretch(bars_);
    }

  private:
    // Where the endpoint before `after` leaves the result: where after takes
    // its place, or never.
    static int32_t GoneAt(const StrokeEvent& after) {
        return SelectInt(MaskOf(after.replaces != 0), after.bar + 1, -1);
    }

    // The result at bar t, whose tail marks are the last endpoint's and bar
    // t's.
    STROKESEG_INLINE void Evaluate(int32_t t) {
        Mark tail[2];
        int32_t tailCount = 0;
        if (hasLast_ && IsMark(last_.value)) tail[tailCount++] = Mark{last_.bar, last_.value};
        if (IsMark(third_[t])) tail[tailCount++] = Mark{t, third_[t]};
        if (!ReadSegmentTail(&segments_, t, tail, tailCount)) return;
        const int32_t changed = RepublishSegmentTail(&segments_, t, tail, tailCount, rows_);
        if constexpr (Follower::kFollows) {
            if (changed >= 0) FollowSegments(t, changed);
        }
    }

    // Until the next endpoint enters only bar t's mark moves, and mostly the
    // extremes stay.
    void Stretch(int32_t to) {
        for (;;) {
            t_ = FirstTailTurn(segments_, third_, t_, to, bars_);
            if (t_ == to) return;
            Evaluate(t_++);
        }
    }

    // Endpoint e enters the result (and leaves it at gone, or never: -1).
    STROKESEG_INLINE void Enter(const StrokeEvent& e, int32_t gone) {
        Stretch(std::min(e.bar + 1, bars_));
        if (t_ == bars_) return;
        // The endpoint before it is final unless e took its place.
        if (hasLast_ && e.replaces == 0 && IsMark(last_.value)) {
            AddStableMark(&segments_, Mark{last_.bar, last_.value});
        }
        if constexpr (Follower::kFollows) {
            FollowStrokes(e);
        } else {
            AddRow(rows_, STROKESEG_STROKE, e.kind, e.bar, e.value, t_, gone);
        }
        last_ = e;
        hasLast_ = true;
        Evaluate(t_++);
    }

    STROKESEG_NOINLINE void FollowSegments(int32_t t, int32_t firstChanged) {
        const std::vector<strokeseg_point>& extremes = segments_.published;
        follower_->Follow(t, STROKESEG_SEGMENT, extremes.data(),
                          static_cast<int32_t>(extremes.size()), firstChanged);
    }

    // The stroke list of the result at t_, where e entered it: in place of
    // the last endpoint or after it.
    STROKESEG_NOINLINE void FollowStrokes(const StrokeEvent& e) {
        if (e.replaces != 0 && !strokes_.empty()) strokes_.pop_back();
        strokes_.push_back(strokeseg_point{e.bar, e.kind, e.value, 0});
        const auto count = static_cast<int32_t>(strokes_.size());
        follower_->Follow(t_, STROKESEG_STROKE, strokes_.data(), count, count - 1);
    }

    int32_t bars_;
    const float* third_;
    std::vector<strokeseg_row>* rows_;
    Follower* follower_;
    std::vector<strokeseg_point> strokes_;  // where followed
    HistorySegments segments_;
    int32_t t_ = 1;
    StrokeEvent last_{};
    bool hasLast_ = false;
    StrokeEvent pending_{};
    bool hasPending_ = false;
};

template <typename Follower>
std::vector<strokeseg_row> HistoryBarByBar(int32_t bars, const float* high, const float* low,
                                           const float* third, Follower* follower) {
    Engine engine;
    engine.recordChanges = false;
    std::vector<strokeseg_row> rows;
    std::vector<int32_t> rowOf[2];
    for (int32_t t = 0; t < bars; ++t) {
        AppendBar(&engine, high[t], low[t], third[t]);
        for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
            const std::vector<strokeseg_point>& list =
                level == STROKESEG_STROKE ? engine.strokes : engine.segments;
            const int32_t firstChanged =
                level == STROKESEG_STROKE ? engine.firstChangedStroke : engine.firstChangedSegment;
            std::vector<int32_t>& rowOfLevel = rowOf[level];
            // Where nothing changed, the first changed item is the end of
            // the list before and after.
            const auto count = static_cast<int32_t>(list.size());
            const bool changed =
                firstChanged < count || static_cast<size_t>(firstChanged) < rowOfLevel.size();
            FollowList(t, level, list, firstChanged, &rowOfLevel, &rows);
            if constexpr (Follower::kFollows) {
                if (changed) follower->Follow(t, level, list.data(), count, firstChanged);
            }
        }
    }
    return rows;
}

template <typename Follower>
std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third, Follower* follower) {
    if (bars < 1) return {};
    std::vector<strokeseg_row> rows;
    // Most series give about a row every five bars; a followed builder
    // writes only the segment rows, about one in twenty bars.
    rows.reserve(static_cast<size_t>(bars) / (Follower::kFollows ? 16 : 4) + 16);
    // The rows of a long series fill tens of megabytes that the heap maps
    // fresh.
    AdviseHugePages(rows.data(), rows.capacity() * sizeof(strokeseg_row));
    HistoryBuilder<Follower> builder(bars, third, &rows, follower);
    StrokeMachine end;
    if (!RunStrokeEvents(bars, high, low, &end, &builder)) {
        return HistoryBarByBar(bars, high, low, third, follower);
    }
    // The last window, decided as the close of its right bar will decide it.
    const StrokeStep finish = FinishStrokeMachine(end);
    if (finish.change != StrokeUnchanged) {
        const StrokeEvent last = EventOf(finish);
        builder.Take(&last, 1);
    }
    builder.Finish();
    return rows;
}

}  // namespace strokeseg::analysis
