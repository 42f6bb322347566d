#include "zone_functions.h"

#include <cstddef>
#include <cstdint>

#include "common/float_environment.h"
#include "common/work_table.h"
#include "segment_chain.h"
#include "strokes/strokes.h"
#include "written_bars.h"
#include "zone_search.h"

namespace strokeseg::zones {

namespace {

using analysis::Mark;

// A list in an array with room for all it can hold, filled as the zone
// search and the segment steps fill a vector.
template <typename T>
struct ArrayList {
    T* items;
    size_t count;

    size_t size() const { return count; }
    void resize(size_t n) { count = n; }
    T& back() { return items[count - 1]; }
    T& emplace_back() {
        items[count] = T{};
        return items[count++];
    }
    void push_back(const T& item) { items[count++] = item; }
    // As the segment steps keep their written extremes.
    void Pop() { --count; }
    void Push(const T& item) { push_back(item); }
};

// A work table for the arrays of one call, released on every return.
struct Table {
    void* records;
    Table(int32_t count, size_t recordSize)
        : records(ObtainWorkTable(count, recordSize, TableUncleared)) {}
    ~Table() { ReleaseWorkTable(records); }
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
};

// Arrays carved one after another out of a table, each of whose records
// holds one element of every array.
struct Carve {
    char* next;
    template <typename T>
    T* Take(int32_t count) {
        T* items = reinterpret_cast<T*>(next);
        next += static_cast<size_t>(count) * sizeof(T);
        return items;
    }
};

constexpr size_t kZoneRecord = sizeof(strokeseg_zone) + sizeof(int32_t);

strokeseg_point PointOf(const StrokeEndpoint& e, int32_t provisional) {
    return strokeseg_point{e.markBar, e.kind, e.value, provisional};
}

// The stroke endpoints of the bars as the library lists them for a whole
// series: those the bars made final, read back from function 1's pass (into
// written), then those that the machine after the last bar leaves
// provisional. Where the pass cannot show every endpoint (one of value +0
// looks like none) or has no memory for its lanes, the machine lists them
// one bar at a time. points has room for dataLen + 2; returns the count.
int32_t ListStrokes(int32_t dataLen, const float* high, const float* low, float* written,
                    strokeseg_point* points) {
    using analysis::HoldsPlusZero;
    int32_t count = 0;
    StrokeMachine end;
    bool listed = !HoldsPlusZero(dataLen, high) && !HoldsPlusZero(dataLen, low) &&
                  RunStrokePass(dataLen, written, high, low, &end);
    if (listed) {
        analysis::ForEachWrittenEndpoint(dataLen, written, [&](int32_t bar, float value) {
            points[count++] = strokeseg_point{bar, FractalNone, value, 0};
        });
        listed = analysis::PutFinalKinds(end, points, static_cast<size_t>(count));
    }
    if (!listed) {
        count = 0;
        end = StartStrokeMachine(0, high[0], low[0]);
        for (int32_t j = 1; j < dataLen; ++j) {
            const StrokeStep step = FeedStrokeBar(&end, j, high[j], low[j]);
            if (step.finalized.kind != FractalNone) points[count++] = PointOf(step.finalized, 0);
        }
    }
    const StrokeStep finish = FinishStrokeMachine(end);
    if (finish.finalized.kind != FractalNone) points[count++] = PointOf(finish.finalized, 1);
    if (finish.endpoint.kind != FractalNone) points[count++] = PointOf(finish.endpoint, 1);
    return count;
}

// Function 1's output, as the library reads its marks: the pass, or the
// machine one bar at a time where it has no memory for its lanes, then the
// end.
void WriteStrokeSeries(int32_t dataLen, const float* high, const float* low, const float* third,
                       float* series) {
    StrokeMachine end;
    if (!RunStrokePass(dataLen, series, high, low, &end)) {
        series[0] = 0.0f;
        end = StartStrokeMachine(0, high[0], low[0]);
        RunStrokeMachine(&end, 1, dataLen, high, low, series);
    }
    FinishStrokeOutput(end, dataLen, third, series);
}

// Each zone's Bound on the bars from its first through its last (an open
// zone's through the last bar), in the order the zones formed, so that a
// later zone holds the bar it shares with the one before; 0 elsewhere.
template <float strokeseg_zone::*Bound>
void PaintZones(const strokeseg_zone* zones, size_t count, int32_t dataLen, float* out) {
    ClearSeries(dataLen, out);
    for (size_t k = 0; k < count; ++k) {
        const strokeseg_zone& z = zones[k];
        const int32_t last = z.ended != 0 ? z.lastBar : dataLen - 1;
        for (int32_t bar = z.firstBar; bar <= last; ++bar) out[bar] = z.*Bound;
    }
}

// The zones of points[0..count) at level, in zones (room for count).
size_t FindZones(const strokeseg_point* points, int32_t count, int32_t level, strokeseg_zone* zones,
                 int32_t* firstStrokes) {
    ArrayList<strokeseg_zone> found{zones, 0};
    ArrayList<int32_t> firstStroke{firstStrokes, 0};
    analysis::SearchZones(&found, &firstStroke, points, 0, analysis::kZoneSearchStart,
                          analysis::StrokesOf(count), level, [](int32_t, const auto&) {});
    return found.size();
}

// The zones of the stroke endpoints; false when there is no memory.
template <float strokeseg_zone::*Bound>
bool PaintStrokeZones(int32_t dataLen, float* out, const float* high, const float* low) {
    if (dataLen > INT32_MAX - 2) return false;
    const Table bars(dataLen + 2, sizeof(float) + sizeof(strokeseg_point));
    if (bars.records == nullptr) return false;
    Carve carve{static_cast<char*>(bars.records)};
    float* written = carve.Take<float>(dataLen);
    strokeseg_point* points = carve.Take<strokeseg_point>(dataLen + 2);
    const int32_t count = ListStrokes(dataLen, high, low, written, points);

    const Table zoneTable(count > 0 ? count : 1, kZoneRecord);
    if (zoneTable.records == nullptr) return false;
    carve = Carve{static_cast<char*>(zoneTable.records)};
    strokeseg_zone* zones = carve.Take<strokeseg_zone>(count);
    const size_t found =
        FindZones(points, count, STROKESEG_STROKE, zones, carve.Take<int32_t>(count));
    PaintZones<Bound>(zones, found, dataLen, out);
    return true;
}

// The zones of the segment extremes that function 2 finds in function 1's
// output; false when there is no memory.
template <float strokeseg_zone::*Bound>
bool PaintSegmentZones(int32_t dataLen, float* out, const float* high, const float* low,
                       const float* third) {
    const Table bars(dataLen, sizeof(float));
    if (bars.records == nullptr) return false;
    float* series = static_cast<float*>(bars.records);
    WriteStrokeSeries(dataLen, high, low, third, series);
    int32_t marks = 0;
    ForEachMark(dataLen, series, [&marks](int32_t, float) { ++marks; });

    // As many extremes as marks at most, and as many zones.
    const Table markTable(marks > 0 ? marks : 1,
                          sizeof(Mark) + sizeof(strokeseg_point) + kZoneRecord);
    if (markTable.records == nullptr) return false;
    Carve carve{static_cast<char*>(markTable.records)};
    Mark* mark = carve.Take<Mark>(marks);
    int32_t k = 0;
    ForEachMark(dataLen, series, [&](int32_t bar, float value) { mark[k++] = Mark{bar, value}; });
    ArrayList<strokeseg_point> extremes{carve.Take<strokeseg_point>(marks), 0};
    analysis::WriteSegmentExtremes(mark, marks, &extremes);
    strokeseg_zone* zones = carve.Take<strokeseg_zone>(marks);
    const size_t found = FindZones(extremes.items, static_cast<int32_t>(extremes.size()),
                                   STROKESEG_SEGMENT, zones, carve.Take<int32_t>(marks));
    PaintZones<Bound>(zones, found, dataLen, out);
    return true;
}

}  // namespace

template <int32_t Level, float strokeseg_zone::*Bound>
void STROKESEG_CDECL CalcZoneBand(int32_t dataLen, float* out, const float* high, const float* low,
                                  const float* third) {
    if (dataLen < 1) return;
    const FloatEnvironmentScope floatEnvironment;
    if constexpr (Level == STROKESEG_STROKE) {
        PaintStrokeZones<Bound>(dataLen, out, high, low);
    } else {
        PaintSegmentZones<Bound>(dataLen, out, high, low, third);
    }
}

#define STROKESEG_ZONE_BAND(number, level, bound)                              \
    template void STROKESEG_CDECL CalcZoneBand<level, &strokeseg_zone::bound>( \
        int32_t, float*, const float*, const float*, const float*);
STROKESEG_ZONE_FUNCTIONS(STROKESEG_ZONE_BAND)
#undef STROKESEG_ZONE_BAND

}  // namespace strokeseg::zones
