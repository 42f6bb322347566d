#include "history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/huge_pages.h"
#include "common/select.h"
#include "common/series.h"
#include "engine.h"
#include "history_segments.h"
#include "inlining.h"
#include "item_identity.h"
#include "pass_events.h"
#include "strokes/stroke_machine.h"

namespace strokeseg::analysis {

namespace {

// rowOf[i] is the open row of item i of the list, which held the items of
// those rows. From firstChanged on, the items that left the result at bar t
// get their rows closed, those that entered it rows opened, and those that
// stayed keep theirs.
void FollowList(int32_t t, int32_t level, const std::vector<strokeseg_point>& list,
                int32_t firstChanged, std::vector<int32_t>* rowOf,
                std::vector<strokeseg_row>* rows) {
    const int32_t d = firstChanged;
    const std::vector<int32_t> leaving(rowOf->begin() + d, rowOf->end());
    rowOf->resize(list.size());
    auto oldAt = [&](int32_t i) {
        const strokeseg_row& r = (*rows)[static_cast<size_t>(leaving[static_cast<size_t>(i - d)])];
        return strokeseg_point{r.bar, r.kind, r.value, 0};
    };
    auto newAt = [&](int32_t i) -> const strokeseg_point& { return list[static_cast<size_t>(i)]; };
    auto keep = [&](int32_t i, int32_t j) {
        (*rowOf)[static_cast<size_t>(j)] = leaving[static_cast<size_t>(i - d)];
    };
    auto change = [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
        for (int32_t i = oldBegin; i < oldEnd; ++i) {
            (*rows)[static_cast<size_t>(leaving[static_cast<size_t>(i - d)])].disappearedAt = t;
        }
        for (int32_t j = newBegin; j < newEnd; ++j) {
            const strokeseg_point& p = newAt(j);
            (*rowOf)[static_cast<size_t>(j)] = static_cast<int32_t>(rows->size());
            AddRow(rows, level, p.kind, p.bar, p.value, t, -1);
        }
    };
    MatchByIdentity<PointIdentity>(d, d + static_cast<int32_t>(leaving.size()), oldAt,
                                   static_cast<int32_t>(list.size()), newAt, keep, change);
}

// The rows of every prefix result from the events of the pass. Every
// endpoint enters the result at its bar + 1: a fractal is decided once the
// merged bar after its middle one opens (that bar lies on the same side of
// the middle for its whole life, so the last window decides it as its close
// will), which is the bar after its mark. It leaves the result, when a
// further one of the same kind replaces it, at that one's bar + 1. The
// stroke rows follow from the endpoints alone; the segment extremes are
// evaluated from the marks of the result at bar t: the final endpoints'
// (stable), the last endpoint's and bar t's. Bar 0 holds no extreme.
class HistoryBuilder {
  public:
    HistoryBuilder(int32_t bars, const float* third, std::vector<strokeseg_row>* rows)
        : bars_(bars), third_(third), rows_(rows) {
        // Room for the segment extremes of most series (about one in forty
        // bars): grown by doubling, the lists would copy themselves and
        // take fresh pages several times over.
        const size_t extremes = static_cast<size_t>(bars) / 16 + 16;
        segments_.steps.written.reserve(extremes);
        segments_.published.reserve(extremes);
        segments_.rowOf.reserve(extremes);
        if (IsMark(third[0])) AddStableMark(&segments_, Mark{0, third[0]});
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
    void Evaluate(int32_t t) {
        Mark tail[2];
        int32_t tailCount = 0;
        if (hasLast_ && IsMark(last_.value)) tail[tailCount++] = Mark{last_.bar, last_.value};
        if (IsMark(third_[t])) tail[tailCount++] = Mark{t, third_[t]};
        if (ReadSegmentTail(&segments_, t, tail, tailCount)) {
            RepublishSegmentTail(&segments_, t, tail, tailCount, rows_);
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
        AddRow(rows_, STROKESEG_STROKE, e.kind, e.bar, e.value, t_, gone);
        last_ = e;
        hasLast_ = true;
        Evaluate(t_++);
    }

    int32_t bars_;
    const float* third_;
    std::vector<strokeseg_row>* rows_;
    HistorySegments segments_;
    int32_t t_ = 1;
    StrokeEvent last_{};
    bool hasLast_ = false;
    StrokeEvent pending_{};
    bool hasPending_ = false;
};

}  // namespace

std::vector<strokeseg_row> HistoryBarByBar(int32_t bars, const float* high, const float* low,
                                           const float* third) {
    Engine engine;
    engine.recordChanges = false;
    std::vector<strokeseg_row> rows;
    std::vector<int32_t> strokeRows;
    std::vector<int32_t> segmentRows;
    for (int32_t t = 0; t < bars; ++t) {
        AppendBar(&engine, high[t], low[t], third[t]);
        FollowList(t, STROKESEG_STROKE, engine.strokes, engine.firstChangedStroke, &strokeRows,
                   &rows);
        FollowList(t, STROKESEG_SEGMENT, engine.segments, engine.firstChangedSegment, &segmentRows,
                   &rows);
    }
    return rows;
}

std::vector<strokeseg_row> BuildHistory(int32_t bars, const float* high, const float* low,
                                        const float* third) {
    if (bars < 1) return {};
    std::vector<strokeseg_row> rows;
    // Most series give about a row every five bars.
    rows.reserve(static_cast<size_t>(bars) / 4 + 16);
    // The rows of a long series fill tens of megabytes that the heap maps
    // fresh.
    AdviseHugePages(rows.data(), rows.capacity() * sizeof(strokeseg_row));
    HistoryBuilder builder(bars, third, &rows);
    StrokeMachine end;
    if (!RunStrokeEvents(bars, high, low, &end, &builder)) {
        return HistoryBarByBar(bars, high, low, third);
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
