#include "history.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>

#include "common/bits.h"
#include "common/work_table.h"
#include "engine.h"
#include "history_segments.h"
#include "strokes/strokes.h"
#include "written_bars.h"

namespace strokeseg::analysis {

namespace {

// rowOf[i] is the open row of item i of the list. The items from
// firstChanged on left the result at bar t; those now there entered it.
void FollowList(int32_t t, int32_t level, const std::vector<strokeseg_point>& list,
                int32_t firstChanged, std::vector<int32_t>* rowOf,
                std::vector<strokeseg_row>* rows) {
    const auto first = static_cast<size_t>(firstChanged);
    for (size_t i = first; i < rowOf->size(); ++i) {
        (*rows)[static_cast<size_t>((*rowOf)[i])].disappearedAt = t;
    }
    rowOf->resize(first);
    for (size_t i = first; i < list.size(); ++i) {
        const strokeseg_point& p = list[i];
        rowOf->push_back(static_cast<int32_t>(rows->size()));
        AddRow(rows, level, p.kind, p.bar, p.value, t, -1);
    }
}

// An endpoint that some prefix result held as its last one. A fractal is
// decided once the merged bar after its middle one opens (that bar lies on
// the same side of the middle for its whole life, so the last window
// decides it as its close will), which is the bar after its mark: every
// endpoint enters the result at bar + 1, and leaves it, when a further one
// of the same kind replaces it, at that one's bar + 1.
struct EverLast {
    int32_t bar;
    float value;
    bool replaced;  // by the next one, of the same kind; else made final by it
    int32_t kind;
};

// The endpoints that function 1's stroke pass made final or saw replaced,
// then those that the end of the series leaves, in bar order, with their
// kinds: the next one's where replaced, else the opposite. False where the
// pass cannot show every endpoint (a price of +0) or could not run.
bool EndpointsEverLast(int32_t bars, const float* high, const float* low,
                       std::vector<EverLast>* found) {
    if (HoldsPlusZero(bars, high) || HoldsPlusZero(bars, low)) return false;
    // Written in full by the pass; taken as the core takes its tables (in
    // huge pages where the system has them: fresh small pages would cost a
    // fault and a clearing every 512 bars).
    const std::unique_ptr<void, void (*)(void*)> written(
        ObtainWorkTable(bars, 2 * sizeof(float), TableUncleared), ReleaseWorkTable);
    if (written == nullptr) throw std::bad_alloc();
    float* const finals = static_cast<float*>(written.get());
    float* const moved = finals + bars;
    StrokeMachine end;
    if (!RunStrokePass(bars, finals, high, low, &end, moved)) return false;
    size_t expected = 2;  // and the two that the end may leave
    for (int32_t block = 0; block < bars; block += kWrittenBlock) {
        const int32_t blockBars = std::min(kWrittenBlock, bars - block);
        expected += static_cast<size_t>(
            PopCount(WrittenOf(finals + block, blockBars) | WrittenOf(moved + block, blockBars)));
    }
    found->reserve(expected);
    for (int32_t block = 0; block < bars; block += kWrittenBlock) {
        const int32_t count = std::min(kWrittenBlock, bars - block);
        const uint32_t replaced = WrittenOf(moved + block, count);
        for (uint32_t bits = WrittenOf(finals + block, count) | replaced; bits != 0;
             bits &= bits - 1) {
            const int32_t bit = LowestSetBit(bits);
            const auto i = static_cast<size_t>(block + bit);
            const bool wasReplaced = (replaced >> bit & 1u) != 0;
            found->push_back(EverLast{block + bit, wasReplaced ? moved[i] : finals[i], wasReplaced,
                                      FractalNone});
        }
    }
    const StrokeStep finish = FinishStrokeMachine(end);
    const StrokeEndpoint& last = end.choice.last;
    if (last.kind != FractalNone) {
        found->push_back(
            EverLast{last.markBar, last.value, finish.change == StrokeMoved, last.kind});
    }
    if (finish.change != StrokeUnchanged) {
        found->push_back(
            EverLast{finish.endpoint.markBar, finish.endpoint.value, false, finish.endpoint.kind});
    }
    if (found->empty()) return true;
    if (found->back().kind == FractalNone) return false;  // the pass cannot leave this
    for (size_t i = found->size() - 1; i-- > 0;) {
        const int32_t next = (*found)[i + 1].kind;
        (*found)[i].kind =
            (*found)[i].replaced ? next : (next == FractalTop ? FractalBottom : FractalTop);
    }
    return true;
}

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
    std::vector<EverLast> endpoints;
    if (bars < 1) return {};
    if (!EndpointsEverLast(bars, high, low, &endpoints)) {
        return HistoryBarByBar(bars, high, low, third);
    }
    // The stroke rows follow from the endpoints alone; the segment extremes
    // are evaluated from the marks of the result at bar t: the final
    // endpoints' (stable), the last endpoint's and bar t's. Bar 0 holds no
    // extreme.
    HistorySegments segments;
    if (IsMark(third[0])) AddStableMark(&segments, Mark{0, third[0]});
    std::vector<strokeseg_row> rows;
    rows.reserve(2 * endpoints.size() + 16);
    const EverLast* last = nullptr;
    auto evaluate = [&](int32_t t) {
        Mark tail[2];
        int32_t tailCount = 0;
        if (last != nullptr && IsMark(last->value))
            tail[tailCount++] = Mark{last->bar, last->value};
        if (IsMark(third[t])) tail[tailCount++] = Mark{t, third[t]};
        EvaluateSegmentTail(&segments, t, tail, tailCount, &rows);
    };
    int32_t t = 1;
    for (size_t next = 0;; ++next) {
        const int32_t enters =
            next < endpoints.size() ? std::min(endpoints[next].bar + 1, bars) : bars;
        // Until the next endpoint enters only bar t's mark moves, and mostly
        // the extremes stay.
        for (;;) {
            t = FirstTailTurn(segments, third, t, enters, bars);
            if (t == enters) break;
            evaluate(t++);
        }
        if (t == bars) break;
        const EverLast& e = endpoints[next];
        if (last != nullptr && !last->replaced && IsMark(last->value)) {
            AddStableMark(&segments, Mark{last->bar, last->value});
        }
        const int32_t gone =
            e.replaced && next + 1 < endpoints.size() ? endpoints[next + 1].bar + 1 : -1;
        AddRow(&rows, STROKESEG_STROKE, e.kind, e.bar, e.value, t, gone);
        last = &e;
        evaluate(t++);
    }
    return rows;
}

}  // namespace strokeseg::analysis
