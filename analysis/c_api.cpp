// The C entry points: argument checks, the floating-point environment, and
// memory failures turned into STROKESEG_NO_MEMORY. Each call either does all
// of its work or leaves its objects as they were.
#include <algorithm>
#include <limits>
#include <new>
#include <stdexcept>
#include <vector>

#include "common/float_environment.h"
#include "engine.h"
#include "history.h"
#include "inlining.h"
#include "stream.h"
#include "strokeseg/analysis.h"
#include "zone_history.h"
#include "zones.h"

// The result of one batch call, filled once by NewLists and not changed after that. The caller
// owns it until strokeseg_lists_free, and the pointers that the accessors hand out lead straight
// into these vectors, so they end with it. A result of strokeseg_segment_extremes has empty stroke
// lists.
struct strokeseg_lists {
    std::vector<strokeseg_point> strokes;
    std::vector<strokeseg_point> segments;
    std::vector<strokeseg_zone> strokeZones;
    std::vector<strokeseg_zone> segmentZones;
};

// Because the member is mutable, a call that takes a const stream can still write to it. Between
// threads, reads therefore need the same exclusion as appends and updates.
struct strokeseg_stream {
    // Reading a stream evaluates the calls it took (see stream.h).
    mutable strokeseg::analysis::Stream stream;
};

struct strokeseg_history {
    std::vector<strokeseg_row> rows;
};

struct strokeseg_zone_history {
    std::vector<strokeseg_zone_row> rows;
};

namespace {

using strokeseg::analysis::Engine;

// Runs work, which may throw only for want of memory.
template <typename Work>
int Guarded(const Work& work) {
    try {
        work();
        return STROKESEG_OK;
    } catch (const std::bad_alloc&) {
        return STROKESEG_NO_MEMORY;
    } catch (const std::length_error&) {
        // A vector throws length_error when asked for more items than it could ever hold. To the
        // caller that is the same outcome as a refused allocation.
        return STROKESEG_NO_MEMORY;
    }
}

// *made: a new object holding the rows that build() gives, or null on an
// error.
template <typename Object, typename Build>
int NewRows(Object** made, const Build& build) {
    *made = nullptr;
    // The pointer is assigned only once the object is complete. If build() throws, the language
    // frees the memory taken for the object and *made stays null.
    return Guarded([&] { *made = new Object{build()}; });
}

// Null series are accepted for 0 bars, since nothing is read from them. A negative count is
// refused whatever the pointers are.
bool SeriesGiven(int32_t bars, const float* high, const float* low, const float* third) {
    return bars >= 0 && (bars == 0 || (high != nullptr && low != nullptr && third != nullptr));
}

// A level that is neither stroke nor segment gives null, which CountOf and ItemsOf treat like an
// empty list. The point accessors thus need no level check of their own.
template <typename Item>
const std::vector<Item>* ListOf(const std::vector<Item>& strokes, const std::vector<Item>& segments,
                                int32_t level) {
    if (level == STROKESEG_STROKE) return &strokes;
    if (level == STROKESEG_SEGMENT) return &segments;
    return nullptr;
}

template <typename Item>
int32_t CountOf(const std::vector<Item>* list) {
    return list == nullptr ? 0 : static_cast<int32_t>(list->size());
}

// An empty vector may return a non-null data(), so emptiness is tested here: callers get null
// exactly when the matching count is 0.
template <typename Item>
const Item* ItemsOf(const std::vector<Item>* list) {
    return list == nullptr || list->empty() ? nullptr : list->data();
}

// The lists of a batch with their zones.
strokeseg_lists* NewLists(std::vector<strokeseg_point> strokes,
                          std::vector<strokeseg_point> segments) {
    // The zones are worked out while both point lists are still in place, because FollowZones
    // reads them through raw pointers. Only afterwards are the lists moved into the result.
    strokeseg::analysis::ZoneList strokeZones, segmentZones;
    strokeseg::analysis::FollowZones(&strokeZones, strokes.data(),
                                     static_cast<int32_t>(strokes.size()), STROKESEG_STROKE);
    strokeseg::analysis::FollowZones(&segmentZones, segments.data(),
                                     static_cast<int32_t>(segments.size()), STROKESEG_SEGMENT);
    return new strokeseg_lists{std::move(strokes), std::move(segments),
                               std::move(strokeZones.zones), std::move(segmentZones.zones)};
}

// Room is made before any bar goes in, so that a failure leaves the lists with their old contents.
// ReserveForCalls provides for at least 64 calls even when fewer are asked for, and sets the
// engine's count of calls with room last, after every reservation has succeeded.
int MakeRoomForCalls(Engine* engine, int64_t calls) {
    if (strokeseg::analysis::HasRoomForCalls(*engine, calls)) return STROKESEG_OK;
    return Guarded([&] { strokeseg::analysis::ReserveForCalls(engine, calls); });
}

using strokeseg::analysis::Stream;

// The stream with every call it took evaluated. The evaluation only compares
// values, but a NaN or a denormal among them would raise a flag, trap where
// the caller unmasked the exception, or compare otherwise under
// denormals-are-zero: it runs in the default state, which costs about 2% of
// a read after every bar.
Stream& Evaluated(const strokeseg_stream* stream) {
    Stream& s = stream->stream;
    // With no calls waiting, a read skips both the evaluation and the switch of the floating-point
    // state. There is no error result here, so the memory an evaluation needs must have been
    // obtained before it starts.
    if (s.calls != 0) {
        const strokeseg::FloatEnvironmentScope floatEnvironment;
        strokeseg::analysis::EvaluateTaken(&s);
    }
    return s;
}

const Engine& EvaluatedEngine(const strokeseg_stream* stream) { return Evaluated(stream).engine; }

// The engine of the stream evaluated, following its zones from the first
// zone read on; null when no memory could be had for them.
const Engine* ZonesEngine(const strokeseg_stream* stream) {
    // The waiting calls must be evaluated first: FollowZonesFromNow rebuilds the lists as they
    // were before the last evaluation from the changes which that evaluation recorded.
    Engine& engine = Evaluated(stream).engine;
    if (!engine.followZones) {
        const strokeseg::FloatEnvironmentScope floatEnvironment;
        // FollowZonesFromNow works on local lists and sets followZones as its last step. After a
        // failure the flag is still false, so the next zone read tries again.
        if (Guarded([&] { strokeseg::analysis::FollowZonesFromNow(&engine); }) != STROKESEG_OK) {
            return nullptr;
        }
    }
    return &engine;
}

// An append that must first evaluate the bars taken or make room, and an
// update that must make room: apart, so that the others save no registers.
STROKESEG_NOINLINE int AppendMakingRoom(strokeseg_stream* stream, float high, float low,
                                        float third) {
    Stream& s = stream->stream;
    // This evaluation stays done even if taking the bar then fails. It only does early what the
    // next read would have done.
    if (strokeseg::analysis::TakenBarsFull(s)) Evaluated(stream);
    return Guarded([&] { strokeseg::analysis::TakeAppend(&s, high, low, third); });
}

STROKESEG_NOINLINE int UpdateMakingRoom(Stream* stream, float high, float low, float third) {
    return Guarded([&] { strokeseg::analysis::TakeUpdate(stream, high, low, third); });
}

}  // namespace

extern "C" {

const char* strokeseg_error_text(int code) {
    switch (code) {
        case STROKESEG_OK: return "no error";
        case STROKESEG_NO_MEMORY: return "the library could not get memory";
        case STROKESEG_BAD_ARGUMENT:
            return "argument refused: a null pointer, a count below 0 or more bars than a series "
                   "holds";
        case STROKESEG_NO_BAR: return "no bar to update; append one first";
        default: return "unknown result";
    }
}

int strokeseg_analyze(int32_t bars, const float* high, const float* low, const float* third,
                      float* strokes, float* segments, strokeseg_lists** lists) {
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    if (!SeriesGiven(bars, high, low, third)) return STROKESEG_BAD_ARGUMENT;
    // The output is cleared only after the arguments pass: a refused call leaves *lists as the
    // caller had it, while a call that runs out of memory leaves it null.
    if (lists != nullptr) *lists = nullptr;
    return Guarded([&] {
        // Function 1's output is where the stroke pass leaves its endpoints.
        std::vector<float> scratch(strokes == nullptr ? static_cast<size_t>(bars) : 0);
        Engine engine;
        // The stroke pass needs somewhere to write even when the caller wants no strokes, hence
        // the scratch buffer. With 0 bars the engine stays empty, and a caller who asked for lists
        // still gets an object.
        strokeseg::analysis::AnalyzeSeries(&engine, bars, high, low, third,
                                           strokes != nullptr ? strokes : scratch.data());
        // Strokes are passed as null because AnalyzeSeries has already written that series. The
        // segment line has to be written before the lists are moved out of the engine below, since
        // it is drawn from engine.segments.
        strokeseg::analysis::WriteSeries(engine, nullptr, segments);
        if (lists != nullptr) {
            *lists = NewLists(std::move(engine.strokes), std::move(engine.segments));
        }
    });
}

int strokeseg_segment_extremes(int32_t bars, const float* marks, float* segments,
                               strokeseg_lists** lists) {
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    if (bars < 0 || (bars > 0 && marks == nullptr)) return STROKESEG_BAD_ARGUMENT;
    if (lists != nullptr) *lists = nullptr;
    return Guarded([&] {
        std::vector<strokeseg_point> extremes =
            strokeseg::analysis::SegmentExtremesOfMarks(bars, marks);
        // The line is drawn from the extremes before they are moved into the result.
        if (segments != nullptr) strokeseg::analysis::WriteSegmentLine(bars, extremes, segments);
        if (lists != nullptr) *lists = NewLists({}, std::move(extremes));
    });
}

int32_t strokeseg_lists_count(const strokeseg_lists* lists, int32_t level) {
    return lists == nullptr ? 0 : CountOf(ListOf(lists->strokes, lists->segments, level));
}

// The pointer stays valid until the lists are freed.
const strokeseg_point* strokeseg_lists_points(const strokeseg_lists* lists, int32_t level) {
    return lists == nullptr ? nullptr : ItemsOf(ListOf(lists->strokes, lists->segments, level));
}

int32_t strokeseg_lists_zone_count(const strokeseg_lists* lists, int32_t level) {
    return lists == nullptr ? 0 : CountOf(ListOf(lists->strokeZones, lists->segmentZones, level));
}

const strokeseg_zone* strokeseg_lists_zones(const strokeseg_lists* lists, int32_t level) {
    return lists == nullptr ? nullptr
                            : ItemsOf(ListOf(lists->strokeZones, lists->segmentZones, level));
}

// Null is allowed, as delete ignores it.
void strokeseg_lists_free(strokeseg_lists* lists) { delete lists; }

// With nothrow, a failed allocation of the object gives null rather than an exception crossing
// into C.
strokeseg_stream* strokeseg_stream_new(void) { return new (std::nothrow) strokeseg_stream; }

void strokeseg_stream_free(strokeseg_stream* stream) { delete stream; }

// The usual path only stores the bar and leaves the evaluation to the next read. A stream already
// holding the largest int32_t number of bars refuses another, because its bar count could not
// grow.
int strokeseg_stream_append(strokeseg_stream* stream, float high, float low, float third) {
    if (stream == nullptr ||
        strokeseg::analysis::BarsOf(stream->stream) == std::numeric_limits<int32_t>::max()) {
        return STROKESEG_BAD_ARGUMENT;
    }
    Stream& s = stream->stream;
    if (!strokeseg::analysis::HasRoomToTake(s)) return AppendMakingRoom(stream, high, low, third);
    strokeseg::analysis::PutAppend(&s, high, low, third);
    return STROKESEG_OK;
}

int strokeseg_stream_append_bars(strokeseg_stream* stream, int32_t count, const float* high,
                                 const float* low, const float* third, int32_t* appended) {
    // Set before the checks, so that the number is valid on every return, refusals included.
    if (appended != nullptr) *appended = 0;
    // The limit is tested by subtraction because adding count to the bars held could overflow. A
    // stream of 2147483640 bars accepts 7 more and refuses 8. The null test must come first, since
    // BarsOf reads the stream.
    if (stream == nullptr || !SeriesGiven(count, high, low, third) ||
        count > std::numeric_limits<int32_t>::max() - strokeseg::analysis::BarsOf(stream->stream)) {
        return STROKESEG_BAD_ARGUMENT;
    }
    // Bars taken earlier but not yet evaluated have to enter the engine before the new ones, or
    // the order of the series would break.
    Engine* engine = &Evaluated(stream).engine;
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    for (int32_t done = 0; done < count;) {
        // A count of kBarsAtOnce + 5 runs as one full block and one of 5 bars.
        const int32_t n = std::min(strokeseg::analysis::kBarsAtOnce, count - done);
        const float* h = high + done;
        const float* l = low + done;
        const float* c = third + done;
        // Room is requested for one block at a time. If it fails, the earlier blocks remain in the
        // stream and *appended holds their bars, so a caller can go on from that offset.
        const int room = MakeRoomForCalls(engine, n);
        if (room != STROKESEG_OK) return room;
        // AppendBars seals all but the last two bars together and records changes for the last one
        // alone. Of a block of 5 bars, 3 are sealed at once, the fourth is evaluated without a
        // record and the fifth with one.
        strokeseg::analysis::AppendBars(engine, n, h, l, c);
        done += n;
        if (appended != nullptr) *appended = done;
    }
    return STROKESEG_OK;
}

// Replaces the values of the last bar, which is still forming, including one that came from
// strokeseg_stream_append_bars: that call also adds its last bar through AppendBar. The new values
// are evaluated at a later read.
int strokeseg_stream_update_last(strokeseg_stream* stream, float high, float low, float third) {
    if (stream == nullptr) return STROKESEG_BAD_ARGUMENT;
    Stream& s = stream->stream;
    if (strokeseg::analysis::BarsOf(s) == 0) return STROKESEG_NO_BAR;
    if (!strokeseg::analysis::HasRoomToUpdate(s)) return UpdateMakingRoom(&s, high, low, third);
    strokeseg::analysis::PutUpdate(&s, high, low, third);
    return STROKESEG_OK;
}

// Bars taken but not yet evaluated are counted too, so this needs no evaluation.
int32_t strokeseg_stream_bars(const strokeseg_stream* stream) {
    return stream == nullptr ? 0 : strokeseg::analysis::BarsOf(stream->stream);
}

int32_t strokeseg_stream_count(const strokeseg_stream* stream, int32_t level) {
    if (stream == nullptr) return 0;
    const Engine& engine = EvaluatedEngine(stream);
    return CountOf(ListOf(engine.strokes, engine.segments, level));
}

// The pointer leads into a list that later evaluations edit and may reallocate. Treat it as
// expired after the next append or update, and fetch the count and the points with neither in
// between.
const strokeseg_point* strokeseg_stream_points(const strokeseg_stream* stream, int32_t level) {
    if (stream == nullptr) return nullptr;
    const Engine& engine = EvaluatedEngine(stream);
    return ItemsOf(ListOf(engine.strokes, engine.segments, level));
}

// The level is checked before anything else because it indexes engine->zones directly. A wrong
// level also does not start the following of zones. A result of 0 can mean either no zones or no
// memory to follow them.
int32_t strokeseg_stream_zone_count(const strokeseg_stream* stream, int32_t level) {
    if (stream == nullptr || (level != STROKESEG_STROKE && level != STROKESEG_SEGMENT)) return 0;
    const Engine* engine = ZonesEngine(stream);
    return engine == nullptr ? 0 : static_cast<int32_t>(engine->zones[level].zones.size());
}

const strokeseg_zone* strokeseg_stream_zones(const strokeseg_stream* stream, int32_t level) {
    if (stream == nullptr || (level != STROKESEG_STROKE && level != STROKESEG_SEGMENT)) {
        return nullptr;
    }
    const Engine* engine = ZonesEngine(stream);
    return engine == nullptr ? nullptr : ItemsOf(&engine->zones[level].zones);
}

// The first zone read can already report changes: FollowZonesFromNow compares the zones of the
// current lists with those of the lists before the last evaluation.
int32_t strokeseg_stream_zone_change_count(const strokeseg_stream* stream) {
    const Engine* engine = stream == nullptr ? nullptr : ZonesEngine(stream);
    return engine == nullptr ? 0 : static_cast<int32_t>(engine->zoneChanges.size());
}

const strokeseg_zone_change* strokeseg_stream_zone_changes(const strokeseg_stream* stream) {
    const Engine* engine = stream == nullptr ? nullptr : ZonesEngine(stream);
    return engine == nullptr ? nullptr : ItemsOf(&engine->zoneChanges);
}

// Each evaluation begins by clearing the record, so changes do not add up from one to the next.
int32_t strokeseg_stream_change_count(const strokeseg_stream* stream) {
    return stream == nullptr ? 0 : static_cast<int32_t>(EvaluatedEngine(stream).changes.size());
}

const strokeseg_change* strokeseg_stream_changes(const strokeseg_stream* stream) {
    if (stream == nullptr) return nullptr;
    const Engine& engine = EvaluatedEngine(stream);
    return engine.changes.empty() ? nullptr : engine.changes.data();
}

// Both ends are inclusive, and -1 in both means the segment line did not change, or that the
// stream is null. If the last extreme that stayed is at bar 10, the old list ended at bar 20 and
// the new one ends at bar 24, the range is 11 to 24. Either output may be null.
void strokeseg_stream_line_range(const strokeseg_stream* stream, int32_t* first, int32_t* last) {
    const Engine* engine = stream == nullptr ? nullptr : &EvaluatedEngine(stream);
    if (first != nullptr) *first = engine != nullptr ? engine->lineFirst : -1;
    if (last != nullptr) *last = engine != nullptr ? engine->lineLast : -1;
}

// Either array may be null and is then skipped; one that is given needs an entry for every bar of
// the stream. A stream without bars writes nothing and still returns STROKESEG_OK.
int strokeseg_stream_series(const strokeseg_stream* stream, float* strokes, float* segments) {
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    if (stream == nullptr) return STROKESEG_BAD_ARGUMENT;
    strokeseg::analysis::WriteSeries(EvaluatedEngine(stream), strokes, segments);
    return STROKESEG_OK;
}

int strokeseg_history_build(int32_t bars, const float* high, const float* low, const float* third,
                            strokeseg_history** history) {
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    // A refusal leaves *history untouched, whereas NewRows sets it to null before it builds.
    if (history == nullptr || !SeriesGiven(bars, high, low, third)) return STROKESEG_BAD_ARGUMENT;
    return NewRows(history,
                   [&] { return strokeseg::analysis::BuildHistory(bars, high, low, third); });
}

int32_t strokeseg_history_count(const strokeseg_history* history) {
    return history == nullptr ? 0 : static_cast<int32_t>(history->rows.size());
}

// The rows belong to the history object and end with strokeseg_history_free.
const strokeseg_row* strokeseg_history_rows(const strokeseg_history* history) {
    return history == nullptr || history->rows.empty() ? nullptr : history->rows.data();
}

void strokeseg_history_free(strokeseg_history* history) { delete history; }

// Follows the same rules for arguments, ownership and failure as strokeseg_history_build, but its
// object must be released with strokeseg_zone_history_free.
int strokeseg_zone_history_build(int32_t bars, const float* high, const float* low,
                                 const float* third, strokeseg_zone_history** history) {
    const strokeseg::FloatEnvironmentScope floatEnvironment;
    if (history == nullptr || !SeriesGiven(bars, high, low, third)) return STROKESEG_BAD_ARGUMENT;
    return NewRows(history,
                   [&] { return strokeseg::analysis::BuildZoneHistory(bars, high, low, third); });
}

int32_t strokeseg_zone_history_count(const strokeseg_zone_history* history) {
    return history == nullptr ? 0 : static_cast<int32_t>(history->rows.size());
}

const strokeseg_zone_row* strokeseg_zone_history_rows(const strokeseg_zone_history* history) {
    return history == nullptr || history->rows.empty() ? nullptr : history->rows.data();
}

void strokeseg_zone_history_free(strokeseg_zone_history* history) { delete history; }

}  // extern "C"
