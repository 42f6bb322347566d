// The segment rules over the marks of function 1's output as they become
// known: strokes are formed from two neighbouring marks on the fly, and the
// one-stroke step of function 2 is run on them.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "common/select.h"
#include "segments/segment_reach.h"
#include "segments/segment_step.h"
#include "segments/stroke_scan.h"
#include "strokeseg/analysis.h"

namespace strokeseg::analysis {

// A bar of function 1's output whose value is above 0.
struct Mark {
    int32_t bar;
    float value;
};

// The stroke from mark a to mark b, as function 2 forms it.
inline StrokeRecord StrokeBetween(const Mark& a, const Mark& b) {
    return strokeseg::StrokeBetween(a.bar, a.value, b.bar, b.value);
}

// Runs the step for strokes next.. while the stroke has three marks after it
// (markCount marks; stroke(i) is the stroke from mark i to mark i + 1), and
// keeps the written extremes in written: Pop() drops the last one written,
// Push() adds one. Returns the next stroke to examine.
template <typename StrokeAt, typename Written>
int32_t RunSegmentStrokeSteps(SegmentFractal* lastfx, int32_t next, int32_t markCount,
                              const StrokeAt& stroke, Written* written) {
    struct Listed {
        Written* list;
        void TakeBack(int32_t) const { list->Pop(); }
        void Write(int32_t bar, FractalKind kind, float value) const {
            list->Push(strokeseg_point{bar, kind, value, 0});
        }
    } listed{written};
    for (int32_t s = next; s + 3 < markCount; ++s) {
        ExamineSegmentStroke(lastfx, stroke(s - 3), stroke(s - 2), stroke(s), stroke(s + 2),
                             &listed);
    }
    return next > markCount - 3 ? next : markCount - 3;
}

// The same with the marks (mark(i) for i < markCount), the strokes formed
// from two neighbours as the step needs them.
template <typename MarkAt, typename Written>
int32_t RunSegmentSteps(SegmentFractal* lastfx, int32_t next, int32_t markCount, const MarkAt& mark,
                        Written* written) {
    return RunSegmentStrokeSteps(
        lastfx, next, markCount, [&](int32_t i) { return StrokeBetween(mark(i), mark(i + 1)); },
        written);
}

// The extremes that function 2 writes over marks[0..count), all of a
// series' marks, kept in written as RunSegmentStrokeSteps keeps them.
template <typename Written>
void WriteSegmentExtremes(const Mark* marks, int32_t count, Written* written) {
    SegmentFractal lastfx = StartSegmentFractal();
    RunSegmentSteps(
        &lastfx, 3, count, [marks](int32_t i) { return marks[i]; }, written);
}

// The strokes between the last marks of a list that grows a mark at a time,
// for steps that read fewer than `size` strokes back: stroke i (from mark i
// to mark i + 1) stands at i % size. Slots past the last mark may hold the
// strokes of marks still to come (a tail evaluated on its own), which the
// next mark added replaces.
template <int32_t size>
struct StrokeRing {
    static_assert((size & (size - 1)) == 0, "the index is masked");
    int32_t marks = 0;  // added so far
    Mark last{};
    StrokeRecord strokes[size]{};

    const StrokeRecord& operator()(int32_t i) const { return strokes[i & (size - 1)]; }
    StrokeRecord& At(int32_t i) { return strokes[i & (size - 1)]; }
    void Add(const Mark& mark) {
        if (marks > 0) At(marks - 1) = StrokeBetween(last, mark);
        last = mark;
        ++marks;
    }
    // The strokes of count marks that would follow the last one added.
    void PutTail(const Mark* tail, int32_t count) {
        if (count > 0 && marks > 0) At(marks - 1) = StrokeBetween(last, tail[0]);
        for (int32_t i = 0; i + 1 < count; ++i) At(marks + i) = StrokeBetween(tail[i], tail[i + 1]);
    }
};

// The extremes that the steps over stable marks write, with the fewest
// there were since *low was last set.
struct StableExtremes {
    std::vector<strokeseg_point>* list;
    int32_t* low;
    void Pop() {
        list->pop_back();
        *low = std::min(*low, static_cast<int32_t>(list->size()));
    }
    void Push(const strokeseg_point& p) { list->push_back(p); }
};

// The segment step over stable marks as they are added one at a time: a
// stroke is examined once three marks follow it. Evaluations of a tail past
// them run the next steps on copies.
template <int32_t ringSize>
struct StableSteps {
    StrokeRing<ringSize> stable;  // the marks, and the strokes between the last of them
    SegmentFractal lastfx = StartSegmentFractal();
    int32_t nextStroke = 3;
    std::vector<strokeseg_point> written;  // the extremes the steps wrote
    int32_t writtenLow = 0;                // the fewest written since it was last set

    void Add(const Mark& mark) {
        stable.Add(mark);
        StableExtremes extremes{&written, &writtenLow};
        nextStroke = RunSegmentStrokeSteps(&lastfx, nextStroke, stable.marks, stable, &extremes);
    }
};

// The written extremes as steps on copies see them: the first kept ones of
// the list they continue, then their own (at most capacity).
template <int32_t capacity>
struct TailExtremes {
    explicit TailExtremes(int32_t listed) : kept(listed) {}
    int32_t kept;
    int32_t count = 0;
    strokeseg_point items[capacity];  // the first count hold meaning
    void Pop() {
        if (count > 0) {
            --count;
        } else {
            --kept;
        }
    }
    void Push(const strokeseg_point& p) {
        if (count < capacity) items[count++] = p;
    }
};

}  // namespace strokeseg::analysis
