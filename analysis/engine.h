// The incremental engine behind the batch lists, the stream and the as-of
// history.
//
// Bars are sealed (their values can no longer change) or forming (the last
// bar of a stream). Sealing a bar feeds it to the stroke machine; an endpoint
// that the machine then reports final can never move again, and its mark
// joins the stable marks, over which the segment step runs as far as it can:
// a stroke is examined once the three marks after it are stable. What the
// forming bar, the last window of merged bars and the last bar's third value
// add on top is the tail: at most three stroke endpoints and one mark past
// the stable ones, and at most three segment steps, evaluated on copies each
// time. So every call costs O(1) amortised, and the state grows with the
// number of endpoints only.
#pragma once

#include <cstdint>
#include <vector>

#include "common/select.h"
#include "segment_chain.h"
#include "strokes/stroke_machine.h"
#include "strokeseg/analysis.h"
#include "tail_inputs.h"
#include "zones.h"

namespace strokeseg::analysis {

// The most items one evaluation can put past the unchanged part of a list:
// three stroke endpoints; two segment extremes from each of at most four
// tail steps. And the most change records it can make.
constexpr int32_t kMaxTail = 8;
// The steps read at most six strokes before the tail and three into it.
constexpr int32_t kStableStrokes = 16;
constexpr size_t kMaxChanges = 4 * kMaxTail;
// One call changes the zones of a few dozen points at most: a handful of
// zones at each level.
constexpr size_t kMaxZoneChanges = 8 * kMaxTail;

struct Engine {
    int32_t bars = 0;           // bars seen; in a stream the last one is forming
    bool forming = false;       // the last bar may still get new values
    StrokeMachine sealed{};     // after every sealed bar (valid when bars > forming)
    StrokeMachine fed{};        // sealed plus the forming bar, from the last evaluation
    StrokeEndpoint fedFinal{};  // the endpoint that feeding the forming bar made final
    float lastHigh = 0.0f, lastLow = 0.0f, lastThird = 0.0f;  // the last bar's values
    float firstThird = 0.0f;

    // Stroke endpoints of the result: the final ones, then the tail.
    std::vector<strokeseg_point> strokes;
    int32_t finalStrokes = 0;
    // The segment step over the stable marks, and the extremes it wrote
    // (writtenLow: since the last evaluation); the evaluation puts the
    // tail's strokes after those of the stable marks.
    StableSteps<kStableStrokes> steps;

    // What the segment tail was last evaluated on (stable: the sealings
    // that changed the stable marks); the same inputs give the same
    // extremes, so the evaluation is skipped.
    int32_t committed = 0;
    TailInputs<2> tailInputs{};
    // The answers that can matter to a tail of one and of two marks (see
    // AnswersThatMatter), taken for answersFor stable marks; all of them
    // where the steps do not run one stroke behind the stable marks.
    int32_t answersFor = -1;
    bool answersPrecomputed = false;
    uint32_t answersThatMatter[3] = {7u, 7u, 7u};
    // The stroke whose reach the last bar's mark was tested against, when
    // lastBarTested.
    StrokeRecord lastBarStroke{};
    bool lastBarTested = false;

    // Segment extremes of the result: written[0..kept), then the tail.
    std::vector<strokeseg_point> segments;
    int32_t keptSegments = 0;
    int32_t finalSegments = 0;

    // What the last evaluation changed: each list from its first changed
    // item on (its length before and after the call when nothing changed),
    // the change records when wanted, and the bars whose line may differ.
    bool recordChanges = true;
    int32_t firstChangedStroke = 0;
    int32_t firstChangedSegment = 0;
    std::vector<strokeseg_change> changes;
    int32_t lineFirst = -1;
    int32_t lineLast = -1;

    // The zones of both lists, once followZones (see FollowZonesFromNow),
    // and what the last evaluation changed in them (zonesBefore: the zones it
    // could change, as they were).
    bool followZones = false;
    ZoneList zones[2];
    std::vector<strokeseg_zone> zonesBefore;
    std::vector<strokeseg_zone_change> zoneChanges;

    // Calls that are sure to find room in the lists (see ReserveForCall).
    int64_t callsWithRoom = 0;
};

// Makes room for what `calls` calls (at least one) may add, so that they
// allocate nothing and cannot fail half way; callsWithRoom tells how many
// calls in a row are sure to find it. A bar appended among several at once
// counts as a call. Throws std::bad_alloc.
void ReserveForCalls(Engine* engine, int64_t calls);

// Whether there is that room already.
inline bool HasRoomForCalls(const Engine& engine, int64_t calls) {
    return engine.callsWithRoom >= calls;
}

// Starts following the zones of an engine that records its changes: the
// zones of its lists, and what its last evaluation changed in them, from the
// lists before it, which its change records tell. Every later evaluation
// follows them. Throws std::bad_alloc, with the engine as it was.
void FollowZonesFromNow(Engine* engine);

// Seals the forming bar (if any) and appends a new forming one.
void AppendBar(Engine* engine, float high, float low, float third);
// count bars (at least one), as count AppendBar calls would leave the
// engine: what it tells as changed is what the last of them changed. All
// but the last two are sealed one after the other with no evaluation in
// between.
void AppendBars(Engine* engine, int32_t count, const float* high, const float* low,
                const float* third);
// New values for the forming bar; needs one.
void UpdateLastBar(Engine* engine, float high, float low, float third);

// A whole series, every bar sealed, then the result evaluated once. The
// engine starts empty. Throws std::bad_alloc.
void RunSeries(Engine* engine, int32_t bars, const float* high, const float* low,
               const float* third);

// The same from function 1's stroke pass over the whole series, which is
// much faster than sealing the bars one at a time (and falls back to that
// where the pass cannot show every endpoint). strokes (bars floats) receives
// function 1's output. Throws std::bad_alloc.
void AnalyzeSeries(Engine* engine, int32_t bars, const float* high, const float* low,
                   const float* third, float* strokes);

// Whether the segment extremes may differ from the last evaluation's when
// no endpoint changed since: the stable marks changed, or the last bar's
// mark (lastBarMark, of value lastThird) came or went, or what the steps
// read of it turned.
inline bool SegmentTailTurns(const Engine& engine, bool lastBarMark, float lastThird) {
    const TailInputs<2>& known = engine.tailInputs;
    if (known.stable != engine.committed) return true;
    const bool marked = LastBarMarked(known.read);
    if (lastBarMark != marked) return true;
    return marked && engine.lastBarTested && !known.lastBarIrrelevant &&
           StrokeReaches(engine.lastBarStroke, lastThird) != LastMarkAnswer(known.read);
}

// The segment extremes of a mark series on its own, every mark taken as
// final. Throws std::bad_alloc.
std::vector<strokeseg_point> SegmentExtremesOfMarks(int32_t bars, const float* marks);

// The segment line through the extremes (bars floats).
void WriteSegmentLine(int32_t bars, const std::vector<strokeseg_point>& extremes, float* line);

// Both output series of the current result (engine.bars floats each; either
// may be null).
void WriteSeries(const Engine& engine, float* strokes, float* segments);

}  // namespace strokeseg::analysis
