#include "engine.h"

#include <algorithm>
#include <utility>

#include "common/bits.h"
#include "common/select.h"
#include "common/series.h"
#include "inlining.h"
#include "item_identity.h"
#include "pass_events.h"
#include "segments/segments.h"
#include "segments/stroke_scan.h"
#include "strokes/strokes.h"
#include "written_bars.h"

namespace strokeseg::analysis {

namespace {

constexpr StrokeEndpoint kNoEndpoint{FractalNone, 0, 0.0f, 0};

strokeseg_point PointOf(const StrokeEndpoint& e, int32_t provisional) {
    return strokeseg_point{e.markBar, e.kind, e.value, provisional};
}

// The committed extremes as the tail sees them: the first kept ones, then
// its own.
using TailWritten = TailExtremes<kMaxTail>;

// Where an endpoint that becomes final stands in the list of strokes: a
// stream published it as the first of its tail already, or it is not there.
enum class EndpointPlace { NotListed, FirstOfTail };

void AddFinalEndpoint(Engine* engine, const StrokeEndpoint& e, EndpointPlace place) {
    if (place == EndpointPlace::FirstOfTail) {
        engine->strokes[static_cast<size_t>(engine->finalStrokes)].provisional = 0;
    } else {
        engine->strokes.push_back(PointOf(e, 0));
    }
    ++engine->finalStrokes;
    ++engine->committed;
    if (IsMark(e.value)) engine->steps.Add(Mark{e.markBar, e.value});
}

void SealBarZero(Engine* engine, float high, float low, float third) {
    engine->sealed = StartStrokeMachine(0, high, low);
    engine->firstThird = third;
    ++engine->committed;
    if (IsMark(third)) engine->steps.Add(Mark{0, third});
}

// A change record put in place field by field: one built aside and copied
// whole would stall on reading back what was just written.
void AddChange(Engine* engine, int32_t level, int32_t action, int32_t kind, int32_t bar,
               float value, int32_t fromBar, float fromValue) {
    strokeseg_change& c = engine->changes.emplace_back();
    c.level = level;
    c.action = action;
    c.kind = kind;
    c.bar = bar;
    c.value = value;
    c.fromBar = fromBar;
    c.fromValue = fromValue;
}

// Records the change from published[first..] to the new items, matching
// them by identity; then puts the new items in place.
template <typename NewAt>
void Publish(Engine* engine, std::vector<strokeseg_point>* published, int32_t first,
             int32_t newCount, const NewAt& newAt, int32_t level, int32_t* firstChanged) {
    const auto oldCount = static_cast<int32_t>(published->size());
    first = std::min(first, oldCount);
    auto oldAt = [&](int32_t i) -> const strokeseg_point& {
        return (*published)[static_cast<size_t>(i)];
    };
    int32_t d = first;
    while (d < oldCount && d < newCount && SameItem(oldAt(d), newAt(d))) ++d;
    *firstChanged = d;
    if (engine->recordChanges) {
        // Between the items that stay, those that left and those that came
        // pair up in turn: one of the same kind moved (or was replaced),
        // else the one dropped and the other was added.
        auto record = [&](int32_t oldBegin, int32_t oldEnd, int32_t newBegin, int32_t newEnd) {
            for (int32_t k = 0; oldBegin + k < oldEnd || newBegin + k < newEnd; ++k) {
                const bool hasOld = oldBegin + k < oldEnd;
                const bool hasNew = newBegin + k < newEnd;
                if (hasOld && hasNew && oldAt(oldBegin + k).kind == newAt(newBegin + k).kind) {
                    const strokeseg_point& o = oldAt(oldBegin + k);
                    const strokeseg_point n = newAt(newBegin + k);
                    AddChange(engine, level, STROKESEG_MOVED, n.kind, n.bar, n.value, o.bar,
                              o.value);
                    continue;
                }
                if (hasOld) {
                    const strokeseg_point& o = oldAt(oldBegin + k);
                    AddChange(engine, level, STROKESEG_DROPPED, o.kind, o.bar, o.value, -1, 0.0f);
                }
                if (hasNew) {
                    const strokeseg_point n = newAt(newBegin + k);
                    AddChange(engine, level, STROKESEG_ADDED, n.kind, n.bar, n.value, -1, 0.0f);
                }
            }
        };
        MatchByIdentity<PointIdentity>(
            d, oldCount, oldAt, newCount, newAt, [](int32_t, int32_t) {}, record);
    }
    if (level == STROKESEG_SEGMENT) {
        // The line changes from the last extreme that stayed to the last
        // extreme of either list.
        engine->lineFirst = engine->lineLast = -1;
        if (d < oldCount || d < newCount) {
            int32_t lineFirst = INT32_MAX;
            if (d > 0) {
                lineFirst = oldAt(d - 1).bar + 1;
            } else {
                if (d < oldCount) lineFirst = oldAt(d).bar;
                if (d < newCount) lineFirst = std::min(lineFirst, newAt(d).bar);
            }
            int32_t lineLast = -1;
            if (oldCount > 0) lineLast = oldAt(oldCount - 1).bar;
            if (newCount > 0) lineLast = std::max(lineLast, newAt(newCount - 1).bar);
            if (lineFirst <= lineLast) {
                engine->lineFirst = lineFirst;
                engine->lineLast = lineLast;
            }
        }
    }
    published->resize(static_cast<size_t>(newCount));
    for (int32_t i = d; i < newCount; ++i) (*published)[static_cast<size_t>(i)] = newAt(i);
}

// The segment steps that the tail marks allow, on copies, unless they see
// what they saw last time. Kept out of line, as the stroke list's changes
// are: most evaluations need neither, and the rest of theirs then saves and
// restores fewer registers.
STROKESEG_NOINLINE void EvaluateSegments(Engine* engine, int32_t t, const Mark* tailMarks,
                                         int32_t tailMarkCount) {
    StrokeRing<kStableStrokes>& ring = engine->steps.stable;
    const int32_t stable = ring.marks;
    const bool lastBarMark = tailMarkCount > 0 && tailMarks[tailMarkCount - 1].bar == t;
    // The strokes into the tail, which the answers read only past two tail
    // marks, and the steps always.
    const bool answersReadTail = tailMarkCount > 2;
    if (answersReadTail) ring.PutTail(tailMarks, tailMarkCount);
    // The last two marks only end the strokes two after the last two steps,
    // which read of them only whether the stroke examined reaches them: the
    // extremes depend on the tail marks before those as they are, and on
    // those two by the outcome of each such test alone.
    const int32_t markCount = stable + tailMarkCount;
    const int32_t exactMarks = std::max(0, tailMarkCount - 2);
    // Answers that the stable marks already make irrelevant do not count.
    if (engine->answersFor != stable) {
        engine->answersFor = stable;
        engine->answersPrecomputed = engine->steps.nextStroke == stable - 3;
        uint32_t* matter = engine->answersThatMatter;
        matter[1] = matter[2] = 7u;
        if (engine->answersPrecomputed) AnswersThatMatter(ring, &matter[1], &matter[2]);
    }
    const bool shortTail = engine->answersPrecomputed && tailMarkCount <= 2;
    const uint32_t matter = shortTail ? engine->answersThatMatter[tailMarkCount] : 7u;
    uint32_t answers = 0;
    engine->lastBarTested = false;
    const int32_t lastStep = markCount - 4;
    if (tailMarkCount > 0 && lastStep >= 3 && lastStep >= engine->steps.nextStroke) {
        const StrokeRecord& stroke = ring(lastStep);
        answers = StrokeReaches(stroke, tailMarks[tailMarkCount - 1].value);
        if (tailMarkCount > 1)
            answers |= StrokeReaches(stroke, tailMarks[tailMarkCount - 2].value) << 1;
        if (lastBarMark && (matter & 1u) != 0) {
            engine->lastBarStroke = stroke;
            engine->lastBarTested = true;
        }
    }
    const int32_t stepBefore = lastStep - 1;
    if (tailMarkCount > 1 && stepBefore >= 3 && stepBefore >= engine->steps.nextStroke) {
        answers |= StrokeReaches(ring(stepBefore), tailMarks[tailMarkCount - 2].value) << 2;
    }
    answers &= matter;
    TailInputs<2>& known = engine->tailInputs;
    if (ReadsSameTail(&known, engine->committed, TailRead(tailMarkCount, lastBarMark, answers),
                      tailMarks, exactMarks)) {
        engine->firstChangedSegment = static_cast<int32_t>(engine->segments.size());
        engine->lineFirst = engine->lineLast = -1;
        return;
    }
    const auto publishedSegments = static_cast<int32_t>(engine->segments.size());
    const std::vector<strokeseg_point>& written = engine->steps.written;
    const auto writtenCount = static_cast<int32_t>(written.size());
    // Where no stroke the tail's steps examine can be a candidate, they write
    // nothing: the extremes are the stable ones, which the last result mostly
    // held already (those that neither the sealing nor the last tail took
    // back are the same).
    bool quiet =
        shortTail &&
        (kTailsWithoutCandidate >> (static_cast<uint32_t>(tailMarkCount) << 3 | answers) & 1u) != 0;
    quiet = quiet && publishedSegments == writtenCount;
    for (int32_t i = std::min(engine->keptSegments, engine->steps.writtenLow);
         quiet && i < writtenCount; ++i) {
        quiet = SameItem(engine->segments[static_cast<size_t>(i)], written[static_cast<size_t>(i)]);
    }
    bool changed = false;
    if (quiet) {
        engine->firstChangedSegment = publishedSegments;
        engine->lineFirst = engine->lineLast = -1;
        engine->keptSegments = writtenCount;
    } else {
        if (!answersReadTail) ring.PutTail(tailMarks, tailMarkCount);
        SegmentFractal lastfx = engine->steps.lastfx;
        TailWritten tail(writtenCount);
        RunSegmentStrokeSteps(&lastfx, engine->steps.nextStroke, stable + tailMarkCount, ring,
                              &tail);
        const int32_t kept = tail.kept;
        // Unchanged are the committed extremes that neither the sealing nor
        // the last or this evaluation's tail took back.
        const int32_t unchanged = std::min({engine->keptSegments, engine->steps.writtenLow, kept});
        Publish(
            engine, &engine->segments, unchanged, kept + tail.count,
            [&](int32_t i) {
                return i < kept ? written[static_cast<size_t>(i)] : tail.items[i - kept];
            },
            STROKESEG_SEGMENT, &engine->firstChangedSegment);
        engine->keptSegments = kept;
        changed = engine->firstChangedSegment != publishedSegments ||
                  publishedSegments != static_cast<int32_t>(engine->segments.size());
    }
    engine->steps.writtenLow = writtenCount;
    // Mostly the other answer of the last bar's test leaves the extremes as
    // they were; then its later turns need no evaluation.
    SettleTail(&known, changed);

    // The last extreme of the committed step can still be replaced while it
    // stands written; all before it are final, all after it depend on the
    // tail.
    const bool lastWritten =
        engine->steps.lastfx.kind != FractalNone && !engine->steps.lastfx.pending;
    const int32_t finalSegments = static_cast<int32_t>(written.size()) - (lastWritten ? 1 : 0);
    const auto count = static_cast<int32_t>(engine->segments.size());
    for (int32_t i = std::min(engine->finalSegments, finalSegments); i < count; ++i) {
        engine->segments[static_cast<size_t>(i)].provisional = i >= finalSegments ? 1 : 0;
    }
    engine->finalSegments = finalSegments;
}

// The stroke list with the tail's endpoints after the final ones.
STROKESEG_NOINLINE void PublishStrokeTail(Engine* engine, int32_t tailCount, const int32_t* tailBar,
                                          const int32_t* tailKind, const float* tailValue) {
    const int32_t finalStrokes = engine->finalStrokes;
    Publish(
        engine, &engine->strokes, finalStrokes, finalStrokes + tailCount,
        [&](int32_t i) {
            if (i < finalStrokes) return engine->strokes[static_cast<size_t>(i)];
            const int32_t k = i - finalStrokes;
            return strokeseg_point{tailBar[k], tailKind[k], tailValue[k], 1};
        },
        STROKESEG_STROKE, &engine->firstChangedStroke);
}

// The result on all bars seen: the sealed state, the forming bar fed to a
// copy of it (engine->fed, with what that made final), and the tail.
void EvaluateLists(Engine* engine) {
    const int32_t t = engine->bars - 1;
    const StrokeStep finish = FinishStrokeMachine(engine->fed);

    // Stroke endpoints past the final ones: all provisional. Kept field by
    // field: a record just written field by field and read back whole, or
    // in part at another offset, would stall.
    int32_t tailBar[3], tailKind[3];
    float tailValue[3];
    int32_t tailCount = 0;
    auto addToTail = [&](const StrokeEndpoint& e) {
        if (e.kind == FractalNone) return;
        tailBar[tailCount] = e.markBar;
        tailKind[tailCount] = e.kind;
        tailValue[tailCount] = e.value;
        ++tailCount;
    };
    addToTail(engine->fedFinal);
    addToTail(finish.finalized);
    addToTail(finish.endpoint);

    const int32_t finalStrokes = engine->finalStrokes;
    const auto publishedStrokes = static_cast<int32_t>(engine->strokes.size());
    engine->changes.clear();
    // Mostly the bar changed none of the endpoints.
    bool sameStrokes = publishedStrokes == finalStrokes + tailCount;
    for (int32_t i = 0; sameStrokes && i < tailCount; ++i) {
        const strokeseg_point& p = engine->strokes[static_cast<size_t>(finalStrokes + i)];
        sameStrokes =
            p.bar == tailBar[i] && p.kind == tailKind[i] && BitsOf(p.value) == BitsOf(tailValue[i]);
    }
    if (sameStrokes) {
        engine->firstChangedStroke = publishedStrokes;
    } else {
        PublishStrokeTail(engine, tailCount, tailBar, tailKind, tailValue);
    }
    // The last bar carries the third series (bar 0 of a sealed series is
    // stable: it keeps it for good).
    const bool lastBarMark = (t > 0 || engine->forming) && IsMark(engine->lastThird);
    // Then mostly only the last bar's mark moved, and the extremes stay.
    if (sameStrokes && !SegmentTailTurns(*engine, lastBarMark, engine->lastThird)) {
        engine->firstChangedSegment = static_cast<int32_t>(engine->segments.size());
        engine->lineFirst = engine->lineLast = -1;
        return;
    }
    Mark tailMarks[4];
    int32_t tailMarkCount = 0;
    for (int32_t i = 0; i < tailCount; ++i) {
        if (IsMark(tailValue[i])) tailMarks[tailMarkCount++] = Mark{tailBar[i], tailValue[i]};
    }
    if (lastBarMark) tailMarks[tailMarkCount++] = Mark{t, engine->lastThird};
    EvaluateSegments(engine, t, tailMarks, tailMarkCount);
}

// The zones of one list after an evaluation that changed it, and what the
// evaluation changed in them.
void FollowListZones(Engine* engine, const std::vector<strokeseg_point>& points, int32_t level) {
    ZoneList& list = engine->zones[level];
    const auto count = static_cast<int32_t>(points.size());
    if (!engine->recordChanges) {
        FollowZones(&list, points.data(), count, level);
        return;
    }
    const auto first = static_cast<size_t>(FirstZoneToChange(list));
    std::vector<strokeseg_zone>& before = engine->zonesBefore;
    const size_t changeable = list.zones.size() - first;
    before.assign(list.zones.begin() + static_cast<std::ptrdiff_t>(first),
                  list.zones.begin() +
                      static_cast<std::ptrdiff_t>(first + std::min(changeable, before.capacity())));
    FollowZones(&list, points.data(), count, level);
    TellZoneChanges(before.data(), static_cast<int32_t>(before.size()), list.zones.data() + first,
                    static_cast<int32_t>(list.zones.size() - first), &engine->zoneChanges);
}

void Evaluate(Engine* engine) {
    EvaluateLists(engine);
    if (!engine->followZones) return;
    engine->zoneChanges.clear();
    // Mostly neither list changed.
    const std::vector<strokeseg_point>& strokes = engine->strokes;
    const std::vector<strokeseg_point>& segments = engine->segments;
    if (!ZonesFollowed(engine->zones[STROKESEG_STROKE], strokes.data(),
                       static_cast<int32_t>(strokes.size()), engine->firstChangedStroke)) {
        FollowListZones(engine, strokes, STROKESEG_STROKE);
    }
    if (!ZonesFollowed(engine->zones[STROKESEG_SEGMENT], segments.data(),
                       static_cast<int32_t>(segments.size()), engine->firstChangedSegment)) {
        FollowListZones(engine, segments, STROKESEG_SEGMENT);
    }
}

// The list of a level before the last evaluation, which changed it from
// item firstChanged on: the items that stayed there, and among them those
// that left, in bar order. Only the changed items are marked provisional
// (the zones of the list before can only have been provisional where they
// differ). Throws std::bad_alloc.
std::vector<strokeseg_point> ListBefore(const Engine& engine,
                                        const std::vector<strokeseg_point>& now,
                                        int32_t firstChanged, int32_t level) {
    std::vector<strokeseg_point> left, came;
    for (const strokeseg_change& c : engine.changes) {
        if (c.level != level) continue;
        if (c.action == STROKESEG_MOVED) {
            left.push_back(strokeseg_point{c.fromBar, c.kind, c.fromValue, 1});
        } else if (c.action == STROKESEG_DROPPED) {
            left.push_back(strokeseg_point{c.bar, c.kind, c.value, 1});
        }
        if (c.action != STROKESEG_DROPPED)
            came.push_back(strokeseg_point{c.bar, c.kind, c.value, 0});
    }
    const auto d = std::min(static_cast<size_t>(firstChanged), now.size());
    std::vector<strokeseg_point> before(now.begin(), now.begin() + static_cast<std::ptrdiff_t>(d));
    before.reserve(now.size() + left.size());
    size_t k = 0;
    for (size_t i = d; i < now.size(); ++i) {
        const strokeseg_point& p = now[i];
        if (std::any_of(came.begin(), came.end(),
                        [&](const strokeseg_point& c) { return SameItem(c, p); })) {
            continue;
        }
        for (; k < left.size() && left[k].bar < p.bar; ++k) before.push_back(left[k]);
        before.push_back(strokeseg_point{p.bar, p.kind, p.value, 1});
    }
    before.insert(before.end(), left.begin() + static_cast<std::ptrdiff_t>(k), left.end());
    return before;
}

// Feeds the forming bar t to engine->fed, which holds the sealed state.
void FeedForming(Engine* engine, int32_t t) {
    if (t == 0) {
        engine->fed = StartStrokeMachine(0, engine->lastHigh, engine->lastLow);
        engine->fedFinal = kNoEndpoint;
        return;
    }
    engine->fedFinal = FeedStrokeBar(&engine->fed, t, engine->lastHigh, engine->lastLow).finalized;
}

// Feeds the forming bar t (not bar 0) again at its new values: engine->fed
// holds the sealed state with the bar fed at its values before. Besides
// merging, feeding a bar only closes the open merged bar or not, and the
// merged bar it closes, with the window that ends there, is the sealed
// state's own, whatever the bar's values. So where the bar closes it again,
// or is merged into it again, the endpoint choice and what it made final
// stay, and only the open merged bar is new.
void RefeedForming(Engine* engine, int32_t t) {
    StrokeMachine* fed = &engine->fed;
    // Only a bar that closed the merged bar before it opens one of its own.
    const bool closedBefore = fed->open.firstBar == t;
    // Merged in a copy: its fields read back from a record just stored whole
    // would wait for the store.
    OpenMergedBar open = engine->sealed.open;
    MergedBar closed;
    const bool closes = MergeBar(&open, t, engine->lastHigh, engine->lastLow, &closed);
    fed->open = open;
    if (closes == closedBefore) return;
    fed->choice = engine->sealed.choice;
    engine->fedFinal = closes ? CloseMergedBar(&fed->choice, closed).finalized : kNoEndpoint;
}

// The bars of a whole series sealed by function 1's stroke pass rather than
// one at a time: the endpoints it made final are what it wrote, in bar order,
// and their kinds alternate, the last of them opposite to the machine's last
// endpoint. False, with the engine untouched, where the pass cannot show
// every endpoint (one of value +0 looks like no endpoint) or could not run.
bool SealByStrokePass(Engine* engine, int32_t bars, const float* high, const float* low,
                      const float* third, float* strokes) {
    if (HoldsPlusZero(bars, high) || HoldsPlusZero(bars, low)) return false;
    StrokeMachine end;
    if (!RunStrokePass(bars, strokes, high, low, &end)) return false;
    std::vector<strokeseg_point>& found = engine->strokes;
    ForEachWrittenEndpoint(bars, strokes, [&found](int32_t bar, float value) {
        found.push_back(strokeseg_point{bar, FractalNone, value, 0});
    });
    if (!PutFinalKinds(end, found.data(), found.size())) {
        found.clear();
        return false;
    }

    SealBarZero(engine, high[0], low[0], third[0]);
    engine->sealed = end;
    engine->finalStrokes = static_cast<int32_t>(found.size());
    engine->committed += engine->finalStrokes;
    for (const strokeseg_point& p : found) {
        if (IsMark(p.value)) engine->steps.Add(Mark{p.bar, p.value});
    }
    return true;
}

// A whole series, every bar sealed: the result evaluated once.
void FinishSeries(Engine* engine, int32_t bars, const float* high, const float* low,
                  const float* third) {
    engine->bars = bars;
    engine->forming = false;
    engine->lastHigh = high[bars - 1];
    engine->lastLow = low[bars - 1];
    engine->lastThird = third[bars - 1];
    engine->steps.writtenLow = static_cast<int32_t>(engine->steps.written.size());
    engine->keptSegments = engine->steps.writtenLow;
    engine->segments.reserve(engine->steps.written.size() + kMaxTail);
    engine->fed = engine->sealed;
    engine->fedFinal = kNoEndpoint;
    Evaluate(engine);
}

}  // namespace

void ReserveForCalls(Engine* engine, int64_t calls) {
    // The most one call adds to each list.
    constexpr size_t kStrokes = 4, kWritten = 4, kSegments = kMaxTail + 4;
    // Room for some calls at least, so that short lists are not reserved
    // again every few calls.
    const size_t wanted = std::max<size_t>(64, static_cast<size_t>(calls));
    auto room = [wanted](auto* v, size_t more) {
        if (v->capacity() - v->size() < wanted * more)
            v->reserve(std::max(v->size() + wanted * more, 2 * v->capacity()));
        return (v->capacity() - v->size()) / more;
    };
    const size_t found =
        std::min({room(&engine->strokes, kStrokes), room(&engine->steps.written, kWritten),
                  room(&engine->segments, kSegments)});
    if (engine->changes.capacity() < kMaxChanges) engine->changes.reserve(kMaxChanges);
    if (engine->followZones) {
        // A list holds at most one zone and one search state per point.
        ReserveZones(&engine->zones[STROKESEG_STROKE], engine->strokes.capacity());
        ReserveZones(&engine->zones[STROKESEG_SEGMENT], engine->segments.capacity());
        engine->zonesBefore.reserve(kMaxZoneChanges);
        engine->zoneChanges.reserve(2 * kMaxZoneChanges);
    }
    engine->callsWithRoom = static_cast<int64_t>(found);
}

void FollowZonesFromNow(Engine* engine) {
    ZoneList zones[2];
    std::vector<strokeseg_zone_change> changes;
    changes.reserve(2 * kMaxZoneChanges);
    std::vector<strokeseg_zone> before;
    before.reserve(kMaxZoneChanges);
    const std::vector<strokeseg_point>* lists[2] = {&engine->strokes, &engine->segments};
    const int32_t firstChanged[2] = {engine->firstChangedStroke, engine->firstChangedSegment};
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const std::vector<strokeseg_point>& now = *lists[level];
        // A list holds at most one zone and one search state per point.
        ReserveZones(&zones[level], now.capacity());
        FollowZones(&zones[level], now.data(), static_cast<int32_t>(now.size()), level);
        const std::vector<strokeseg_point> was =
            ListBefore(*engine, now, firstChanged[level], level);
        ZoneList wasZones;
        FollowZones(&wasZones, was.data(), static_cast<int32_t>(was.size()), level);
        TellZoneChanges(wasZones.zones.data(), static_cast<int32_t>(wasZones.zones.size()),
                        zones[level].zones.data(), static_cast<int32_t>(zones[level].zones.size()),
                        &changes);
    }
    for (const int32_t level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        engine->zones[level] = std::move(zones[level]);
    }
    engine->zonesBefore = std::move(before);
    engine->zoneChanges = std::move(changes);
    engine->followZones = true;
}

namespace {

// The forming bar becomes sealed as the last evaluation fed it, and
// engine->fed holds the sealed state.
inline void SealForming(Engine* engine) {
    if (engine->bars == 1) {
        SealBarZero(engine, engine->lastHigh, engine->lastLow, engine->lastThird);
    } else {
        engine->sealed = engine->fed;
        if (engine->fedFinal.kind != FractalNone)
            AddFinalEndpoint(engine, engine->fedFinal, EndpointPlace::FirstOfTail);
    }
}

// The machine with its bars numbered from another origin (moved by delta):
// the pass runs over the bars of a call as bars 0 on. An endpoint that is
// not there yet stays at bar 0, as in every numbering.
StrokeMachine ShiftedBars(StrokeMachine machine, int32_t delta) {
    machine.open.firstBar += delta;
    machine.choice.middleFirstBar += delta;
    if (machine.choice.last.kind != FractalNone) {
        machine.choice.last.markBar += delta;
        machine.choice.last.middleFirstBar += delta;
    }
    return machine;
}

// The endpoints that the pass's events make final: the last one before an
// event that does not take its place.
struct FinalsOfEvents {
    Engine* engine;
    int32_t origin;       // the bar the pass numbers 0
    StrokeEndpoint last;  // in the engine's numbering

    void Take(const StrokeEvent* events, int32_t count) {
        for (int32_t i = 0; i < count; ++i) {
            const StrokeEvent& e = events[i];
            if (e.replaces == 0 && last.kind != FractalNone) {
                AddFinalEndpoint(engine, last, EndpointPlace::NotListed);
            }
            last = StrokeEndpoint{e.kind, e.bar + origin, e.value, 0};
        }
    }
};

// Seals count bars after the last sealed one, none forming, with the lanes
// of function 1's pass where there are enough bars for them.
void SealBars(Engine* engine, int32_t count, const float* high, const float* low,
              const float* third) {
    int32_t i = 0;
    if (engine->bars == 0) {
        SealBarZero(engine, high[0], low[0], third[0]);
        engine->bars = i = 1;
    }
    const int32_t origin = engine->bars;
    FinalsOfEvents finals{engine, origin, engine->sealed.choice.last};
    StrokeEventOutput<FinalsOfEvents> output(&finals);
    StrokeMachine machine = ShiftedBars(engine->sealed, -origin);
    if (ContinueStrokeRounds(BestStrokePath(count - i), &machine, 0, count - i, high + i, low + i,
                             &output, nullptr)) {
        output.Flush();
        engine->sealed = ShiftedBars(machine, origin);
        engine->bars += count - i;
        return;
    }
    // No memory for the lanes: the scalar machine alone.
    for (; i < count; ++i) {
        const StrokeStep step = FeedStrokeBar(&engine->sealed, engine->bars++, high[i], low[i]);
        if (step.finalized.kind != FractalNone)
            AddFinalEndpoint(engine, step.finalized, EndpointPlace::NotListed);
    }
}

}  // namespace

void AppendBar(Engine* engine, float high, float low, float third) {
    if (engine->forming) SealForming(engine);
    engine->forming = true;
    const int32_t t = engine->bars++;
    engine->lastHigh = high;
    engine->lastLow = low;
    engine->lastThird = third;
    FeedForming(engine, t);
    Evaluate(engine);
    --engine->callsWithRoom;
}

void AppendBars(Engine* engine, int32_t count, const float* high, const float* low,
                const float* third) {
    const int32_t sealedAtOnce = count - 2;
    if (sealedAtOnce > 0) {
        if (engine->forming) SealForming(engine);
        engine->forming = false;
        // The published tail goes; the next evaluation lists the tail anew
        // after the final endpoints that the bars add.
        engine->strokes.resize(static_cast<size_t>(engine->finalStrokes));
        SealBars(engine, sealedAtOnce, high, low, third);
        engine->fed = engine->sealed;
        engine->fedFinal = kNoEndpoint;
        engine->callsWithRoom -= sealedAtOnce;
    }
    // The last two one at a time, the last one telling what it changed.
    const bool record = engine->recordChanges;
    for (int32_t i = std::max(0, sealedAtOnce); i < count; ++i) {
        engine->recordChanges = record && i == count - 1;
        AppendBar(engine, high[i], low[i], third[i]);
    }
    engine->recordChanges = record;
}

void UpdateLastBar(Engine* engine, float high, float low, float third) {
    engine->lastHigh = high;
    engine->lastLow = low;
    engine->lastThird = third;
    const int32_t t = engine->bars - 1;
    if (t > 0) {
        RefeedForming(engine, t);
    } else {
        FeedForming(engine, t);
    }
    Evaluate(engine);
    --engine->callsWithRoom;
}

void RunSeries(Engine* engine, int32_t bars, const float* high, const float* low,
               const float* third) {
    engine->recordChanges = false;
    if (bars < 1) return;
    SealBarZero(engine, high[0], low[0], third[0]);
    for (int32_t j = 1; j < bars; ++j) {
        const StrokeStep step = FeedStrokeBar(&engine->sealed, j, high[j], low[j]);
        if (step.finalized.kind == FractalNone) continue;
        AddFinalEndpoint(engine, step.finalized, EndpointPlace::NotListed);
    }
    FinishSeries(engine, bars, high, low, third);
}

void AnalyzeSeries(Engine* engine, int32_t bars, const float* high, const float* low,
                   const float* third, float* strokes) {
    engine->recordChanges = false;
    if (bars < 1) return;
    if (!SealByStrokePass(engine, bars, high, low, third, strokes)) {
        RunSeries(engine, bars, high, low, third);
        WriteSeries(*engine, strokes, nullptr);
        return;
    }
    FinishSeries(engine, bars, high, low, third);
    FinishStrokeOutput(engine->sealed, bars, third, strokes);
}

void WriteSeries(const Engine& engine, float* strokes, float* segments) {
    const int32_t n = engine.bars;
    if (n < 1) return;
    if (strokes != nullptr) {
        ClearSeries(n, strokes);
        for (const strokeseg_point& p : engine.strokes) strokes[p.bar] = p.value;
        PutThirdAtEnds(n, engine.firstThird, engine.lastThird, strokes);
    }
    if (segments != nullptr) WriteSegmentLine(n, engine.segments, segments);
}

void WriteSegmentLine(int32_t bars, const std::vector<strokeseg_point>& extremes, float* line) {
    ClearSeries(bars, line);
    for (const strokeseg_point& p : extremes) line[p.bar] = p.value;
    FillSegmentLines(bars, line);
}

std::vector<strokeseg_point> SegmentExtremesOfMarks(int32_t bars, const float* marks) {
    std::vector<Mark> found;
    ForEachMark(bars, marks, [&](int32_t k, float value) { found.push_back(Mark{k, value}); });
    struct Written {
        std::vector<strokeseg_point> list;
        void Pop() { list.pop_back(); }
        void Push(const strokeseg_point& p) { list.push_back(p); }
    } written;
    WriteSegmentExtremes(found.data(), static_cast<int32_t>(found.size()), &written);
    return std::move(written.list);
}

}  // namespace strokeseg::analysis
