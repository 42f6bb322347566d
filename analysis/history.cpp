#include "history.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#include "common/bits.h"
#include "common/select.h"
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

// The rows of a long series fill tens of megabytes that the heap maps fresh:
// in 4 KiB pages a fault and a clearing each, in huge pages (where the
// system has them) 512 times fewer faults.
void AdviseHugePages(void* start, size_t bytes) {
#if defined(__linux__)
    constexpr uintptr_t kHugePage = uintptr_t{2} << 20;
    const auto first = (reinterpret_cast<uintptr_t>(start) + kHugePage - 1) & ~(kHugePage - 1);
    const uintptr_t end = (reinterpret_cast<uintptr_t>(start) + bytes) & ~(kHugePage - 1);
    if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

int32_t OppositeKind(int32_t kind) { return FractalTop + FractalBottom - kind; }

// The endpoints that function 1's stroke pass made final or saw replaced,
// then those that the end of the series leaves, in bar order, one at a
// time, with their kinds. Final ones alternate and a replaced one has the
// kind of the one that replaced it, so each kind follows from the one
// before, the first from the last one's and how often the kind turns.
class PassEndpoints {
  public:
    // False where the pass cannot show every endpoint (a price of +0) or
    // could not run. Throws std::bad_alloc.
    bool Run(int32_t bars, const float* high, const float* low) {
        if (HoldsPlusZero(bars, high) || HoldsPlusZero(bars, low)) return false;
        // Zeroed, as the pass needs moved; taken as the core takes its
        // tables (in huge pages where the system has them: fresh small pages
        // would cost a fault and a clearing every 512 bars).
        table_.reset(ObtainWorkTable(bars, 2 * sizeof(float), TableZeroed));
        if (table_ == nullptr) throw std::bad_alloc();
        bars_ = bars;
        finals_ = static_cast<float*>(table_.get());
        moved_ = finals_ + bars;
        StrokeMachine end;
        if (!RunStrokePass(bars, finals_, high, low, &end, moved_)) return false;
        int32_t finalCount = 0;
        for (int32_t block = 0; block < bars; block += kWrittenBlock) {
            const int32_t blockBars = std::min(kWrittenBlock, bars - block);
            const uint32_t finals = WrittenOf(finals_ + block, blockBars);
            finalCount += PopCount(finals);
            count_ += PopCount(finals | WrittenOf(moved_ + block, blockBars));
        }
        const StrokeStep finish = FinishStrokeMachine(end);
        const StrokeEndpoint& last = end.choice.last;
        if (last.kind != FractalNone) {
            ends_[endCount_++] =
                EverLast{last.markBar, last.value, finish.change == StrokeMoved, last.kind};
        }
        if (finish.change != StrokeUnchanged) {
            ends_[endCount_++] = EverLast{finish.endpoint.markBar, finish.endpoint.value, false,
                                          finish.endpoint.kind};
        }
        // The pass cannot leave endpoints without a last one.
        if (endCount_ == 0) return count_ == 0;
        if (ends_[endCount_ - 1].kind == FractalNone) return false;
        count_ += endCount_;
        // The kind turns after every endpoint but the last that was not
        // replaced.
        const int32_t turns = finalCount + (endCount_ == 2 && !ends_[0].replaced ? 1 : 0);
        const int32_t lastKind = ends_[endCount_ - 1].kind;
        kind_ = turns % 2 == 0 ? lastKind : OppositeKind(lastKind);
        return true;
    }

    size_t Count() const { return static_cast<size_t>(count_); }

    // The next endpoint, false after the last one.
    bool Next(EverLast* e) {
        while (bits_ == 0) {
            if (block_ >= bars_) {
                if (endNext_ == endCount_) return false;
                *e = ends_[endNext_++];
                if (endNext_ < endCount_) e->kind = kind_;
                kind_ = e->replaced ? kind_ : OppositeKind(kind_);
                return true;
            }
            const int32_t blockBars = std::min(kWrittenBlock, bars_ - block_);
            replaced_ = WrittenOf(moved_ + block_, blockBars);
            bits_ = WrittenOf(finals_ + block_, blockBars) | replaced_;
            base_ = block_;
            block_ += kWrittenBlock;
        }
        const int32_t bit = LowestSetBit(bits_);
        bits_ &= bits_ - 1;
        const int32_t bar = base_ + bit;
        const bool replaced = (replaced_ >> bit & 1u) != 0;
        // Replaced or made final follows the prices: chosen without a branch.
        const uint32_t mask = MaskOf(replaced);
        *e = EverLast{bar, SelectFloat(mask, moved_[bar], finals_[bar]), replaced, kind_};
        kind_ = SelectInt(mask, kind_, OppositeKind(kind_));
        return true;
    }

  private:
    std::unique_ptr<void, void (*)(void*)> table_{nullptr, ReleaseWorkTable};
    int32_t bars_ = 0;
    float* finals_ = nullptr;
    float* moved_ = nullptr;
    int32_t count_ = 0;
    EverLast ends_[2]{};
    int32_t endCount_ = 0;
    int32_t endNext_ = 0;
    int32_t kind_ = FractalNone;  // of the next endpoint
    int32_t block_ = 0;
    int32_t base_ = 0;
    uint32_t bits_ = 0;
    uint32_t replaced_ = 0;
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
        AppendBar(&engine, high[t], low[t], third[t], false);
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
    PassEndpoints endpoints;
    if (!endpoints.Run(bars, high, low)) return HistoryBarByBar(bars, high, low, third);
    // The stroke rows follow from the endpoints alone; the segment extremes
    // are evaluated from the marks of the result at bar t: the final
    // endpoints' (stable), the last endpoint's and bar t's. Bar 0 holds no
    // extreme.
    HistorySegments segments;
    if (IsMark(third[0])) segments.steps.Add(Mark{0, third[0]});
    std::vector<strokeseg_row> rows;
    rows.reserve(2 * endpoints.Count() + 16);
    AdviseHugePages(rows.data(), rows.capacity() * sizeof(strokeseg_row));
    EverLast last{};
    bool hasLast = false;
    EverLast e{};
    EverLast after{};
    bool hasE = endpoints.Next(&e);
    bool hasAfter = hasE && endpoints.Next(&after);
    auto evaluate = [&](int32_t t) {
        Mark tail[2];
        int32_t tailCount = 0;
        if (hasLast && IsMark(last.value)) tail[tailCount++] = Mark{last.bar, last.value};
        if (IsMark(third[t])) tail[tailCount++] = Mark{t, third[t]};
        EvaluateSegmentTail(&segments, t, tail, tailCount, &rows);
    };
    int32_t t = 1;
    for (;;) {
        const int32_t enters = hasE ? std::min(e.bar + 1, bars) : bars;
        // Until the next endpoint enters only bar t's mark moves, and mostly
        // the extremes stay.
        for (;;) {
            t = FirstTailTurn(segments, third, t, enters, bars);
            if (t == enters) break;
            evaluate(t++);
        }
        if (t == bars) break;
        if (hasLast && !last.replaced && IsMark(last.value)) {
            segments.steps.Add(Mark{last.bar, last.value});
        }
        const int32_t gone = SelectInt(MaskOf(e.replaced & hasAfter), after.bar + 1, -1);
        AddRow(&rows, STROKESEG_STROKE, e.kind, e.bar, e.value, t, gone);
        last = e;
        hasLast = true;
        evaluate(t++);
        e = after;
        hasE = hasAfter;
        hasAfter = hasE && endpoints.Next(&after);
    }
    return rows;
}

}  // namespace strokeseg::analysis
