/* strokeseg analysis: the stroke endpoints and segment extremes of a series as
 * lists, a stream that takes one bar at a time (and new values of the
 * forming bar), and the as-of history that tells when each endpoint and
 * extreme was known.
 *
 * "The result at bar t" is what function 1 (CalcStrokes) and then function 2
 * (CalcSegments, on function 1's output) of libstrokeseg give on bars 0..t,
 * the third series included. Every series and list here equals it bit for
 * bit.
 *
 *   Stroke endpoints are the endpoints on bars 1..t-1 of the result at t: bar
 *   0 and bar t carry the third series and are no endpoints. Endpoints of any
 *   value are listed, also 0 and negative ones, which function 1 writes as
 *   well (function 2 does not take them as marks).
 *
 *   Segment extremes are the tops and bottoms that function 2 writes into
 *   its line: a top where a stroke down begins, a bottom where a stroke up
 *   begins, between the marks (values above 0) of function 1's output.
 *
 *   provisional: bars still to come (and, in a stream, new values of the
 *   forming bar) could move or remove the item. An item that is not
 *   provisional stays in the result of every later bar. Provisional are the
 *   last stroke endpoint, and the one before it when only the last window of
 *   merged bars (which the forming bar can still change) made it final;
 *   the last segment extreme when it is written, and every extreme that
 *   depends on a stroke endpoint that is provisional or on the last bar.
 *
 * Every function returns STROKESEG_OK or an error code and never leaves an
 * object half changed: on an error the object is as it was before the call.
 * Lists and histories do not change once made and may be read from several
 * threads at once; a stream is used by one thread at a time, for reading too
 * (a read may finish the work of the calls before it), so threads that share
 * one hold a lock of their own around each call and the use of what it
 * returned, as the C++ and Python Streams do. The functions keep the
 * floating-point environment of the caller as they find it and do not depend
 * on it.
 *
 * Plain C (C99 or later) and C++. */
#ifndef STROKESEG_ANALYSIS_H
#define STROKESEG_ANALYSIS_H

#include <stdint.h>

#if defined(_WIN32) && defined(STROKESEG_BUILDING_ANALYSIS)
#define STROKESEG_ANALYSIS_API __declspec(dllexport)
#elif defined(STROKESEG_BUILDING_ANALYSIS)
#define STROKESEG_ANALYSIS_API __attribute__((visibility("default")))
#else
#define STROKESEG_ANALYSIS_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Results. */
#define STROKESEG_OK 0
#define STROKESEG_NO_MEMORY 1    /* the library could not get memory */
#define STROKESEG_BAD_ARGUMENT 2 /* a null pointer, a count below 0, too many bars */
#define STROKESEG_NO_BAR 3       /* strokeseg_stream_update_last before any bar */

/* A short English text for a result, for messages: "no error", "the library
 * could not get memory", ...; "unknown result" for a code that no function
 * here returns. A static string, never null. */
STROKESEG_ANALYSIS_API const char* strokeseg_error_text(int code);

/* Kinds and levels. */
#define STROKESEG_TOP 1
#define STROKESEG_BOTTOM 2
#define STROKESEG_STROKE 0  /* stroke endpoints */
#define STROKESEG_SEGMENT 1 /* segment extremes */

/* What a call of a stream did to a list (strokeseg_change.action). An item
 * is its level, kind, bar and value: one that the result holds before and
 * after the call is no change, wherever it now stands in its list. Between
 * the items that stay, the n-th item that left and the n-th that came pair
 * up when they are of one kind: for stroke endpoints the endpoint moved to
 * another bar, for segment extremes one was replaced by the other; an item
 * that left unpaired was dropped, one that came unpaired was added
 * (stroke endpoints) or written (segment extremes). No item is named both
 * as one that came and as one that left. */
#define STROKESEG_ADDED 1
#define STROKESEG_MOVED 2
#define STROKESEG_DROPPED 3

typedef struct strokeseg_point {
    int32_t bar;
    int32_t kind;        /* STROKESEG_TOP or STROKESEG_BOTTOM */
    float value;         /* the top's high or the bottom's low; for a segment
                            extreme the value of function 1's output at its bar */
    int32_t provisional; /* 1 or 0, see above */
} strokeseg_point;

/* Batch: the lists of a whole series, oldest first. bars may be 0. strokes
 * and segments, when not null, receive the two output series (bars floats
 * each), equal to function 1 and function 2. lists, when not null, receives
 * an object to release with strokeseg_lists_free. */
typedef struct strokeseg_lists strokeseg_lists;
STROKESEG_ANALYSIS_API int strokeseg_analyze(int32_t bars, const float* high, const float* low,
                                             const float* third, float* strokes, float* segments,
                                             strokeseg_lists** lists);
STROKESEG_ANALYSIS_API int32_t strokeseg_lists_count(const strokeseg_lists* lists, int32_t level);
STROKESEG_ANALYSIS_API const strokeseg_point* strokeseg_lists_points(const strokeseg_lists* lists,
                                                                     int32_t level);
STROKESEG_ANALYSIS_API void strokeseg_lists_free(strokeseg_lists* lists);

/* Pivot zones: where three or more consecutive strokes overlap, at both
 * levels. The points of a list (stroke endpoints, or segment extremes)
 * P0..Pn make the strokes 0..n-1: stroke i runs from Pi to Pi+1, its range
 * is the lower and the higher of the two values.
 *
 *   A zone forms on three consecutive strokes i, i+1, i+2 whose ranges share
 *   a band of positive width: zg, the lowest of their highs, above zd, the
 *   highest of their lows (otherwise the search tries from stroke i+1). The
 *   band stays as those three fixed it. Each following stroke j that meets
 *   it (low_j < zg and high_j > zd) extends the zone; the first that does
 *   not ends it: it left up when its low is zg or above, down otherwise. The
 *   zone's strokes are i..m, and the search for the next zone starts at the
 *   leaving stroke m+1, so that two zones can share a point.
 *
 *   Only ordered comparisons decide: a stroke with a NaN end forms and
 *   meets no zone (and leaves one down). Of equal values the first counts.
 *
 *   provisional: open, or decided by a provisional point (one of Pi..Pm+2
 *   that exists). A zone that is not provisional stays, with the same
 *   fields, in the result of every later bar.
 *
 * Zones are listed per level in the order they formed (by firstBar). */
#define STROKESEG_BREAKOUT_NONE 0
#define STROKESEG_BREAKOUT_UP 1
#define STROKESEG_BREAKOUT_DOWN 2

typedef struct strokeseg_zone {
    int32_t level;       /* STROKESEG_STROKE or STROKESEG_SEGMENT */
    int32_t firstBar;    /* bar of its first point, Pi */
    int32_t lastBar;     /* bar of the last point of its last stroke, Pm+1 */
    float zg, zd;        /* the band: zd < zg */
    float gg, dd;        /* highest high, lowest low of its strokes */
    int32_t strokes;     /* number of strokes, m+1-i: 3 or more */
    int32_t ended;       /* 1 when a later stroke left the band, 0 while open */
    int32_t breakout;    /* STROKESEG_BREAKOUT_UP or _DOWN; _NONE while open */
    int32_t provisional; /* 1 or 0, see above */
} strokeseg_zone;

/* The zones of the lists of a batch. The pointer lives as long as the
 * lists. */
STROKESEG_ANALYSIS_API int32_t strokeseg_lists_zone_count(const strokeseg_lists* lists,
                                                          int32_t level);
STROKESEG_ANALYSIS_API const strokeseg_zone* strokeseg_lists_zones(const strokeseg_lists* lists,
                                                                   int32_t level);

/* The segment extremes of a series of marks alone, such as function 1's
 * output from elsewhere: the stroke list is empty, and nothing is
 * provisional (the marks do not tell what later bars would change).
 * segments, when not null, receives function 2's output. */
STROKESEG_ANALYSIS_API int strokeseg_segment_extremes(int32_t bars, const float* marks,
                                                      float* segments, strokeseg_lists** lists);

/* Stream: bars appended one at a time; the last bar appended is the forming
 * one, whose values strokeseg_stream_update_last may replace any number of
 * times before the next bar is appended. After each call the stream holds
 * the result on the bars seen so far and what the call changed in it. Each
 * call costs O(1) amortised; memory grows with the number of endpoints, not
 * of bars.
 *
 * A call only takes its values; the first read after it (of the lists, the
 * changes, the line range or the series) evaluates the calls taken since
 * the read before, up to 4096 bars of them, in one go, and tells what the
 * last call changed, as if the result had been evaluated after every call.
 * So bars appended with no read in between cost about what bars appended at
 * once do, and a read after every call costs an evaluation each. Reads need
 * no memory and cannot fail: a call that cannot make room for its
 * evaluation returns STROKESEG_NO_MEMORY and leaves the stream as it was. */
typedef struct strokeseg_stream strokeseg_stream;

typedef struct strokeseg_change {
    int32_t level;  /* STROKESEG_STROKE or STROKESEG_SEGMENT */
    int32_t action; /* STROKESEG_ADDED, STROKESEG_MOVED or STROKESEG_DROPPED */
    int32_t kind;
    int32_t bar; /* the item's bar now; for a dropped one its last bar */
    float value;
    int32_t fromBar; /* STROKESEG_MOVED: the bar it left, else -1 */
    float fromValue;
} strokeseg_change;

/* strokeseg_stream_new returns null when there is no memory. */
STROKESEG_ANALYSIS_API strokeseg_stream* strokeseg_stream_new(void);
STROKESEG_ANALYSIS_API void strokeseg_stream_free(strokeseg_stream* stream);
STROKESEG_ANALYSIS_API int strokeseg_stream_append(strokeseg_stream* stream, float high, float low,
                                                   float third);
/* count bars (high[i], low[i], third[i], oldest first) appended as count
 * calls of strokeseg_stream_append would, and faster: afterwards the stream
 * tells what the last of them changed. *appended (when not null) tells how
 * many were appended: count, or on STROKESEG_NO_MEMORY the bars before
 * those for which no memory could be had; the stream holds the result on
 * the bars appended. */
STROKESEG_ANALYSIS_API int strokeseg_stream_append_bars(strokeseg_stream* stream, int32_t count,
                                                        const float* high, const float* low,
                                                        const float* third, int32_t* appended);
STROKESEG_ANALYSIS_API int strokeseg_stream_update_last(strokeseg_stream* stream, float high,
                                                        float low, float third);
STROKESEG_ANALYSIS_API int32_t strokeseg_stream_bars(const strokeseg_stream* stream);
/* The lists of the result on the bars seen so far. The pointer stays valid
 * until the next call that changes the stream. */
STROKESEG_ANALYSIS_API int32_t strokeseg_stream_count(const strokeseg_stream* stream,
                                                      int32_t level);
STROKESEG_ANALYSIS_API const strokeseg_point* strokeseg_stream_points(
    const strokeseg_stream* stream, int32_t level);
/* What the last append or update changed, stroke endpoints first, each list
 * in bar order; and the bars first..last (inclusive) outside which the
 * segment line kept every value, -1 and -1 when it kept them all (a bar new
 * to the series holds 0 in the line). */
STROKESEG_ANALYSIS_API int32_t strokeseg_stream_change_count(const strokeseg_stream* stream);
STROKESEG_ANALYSIS_API const strokeseg_change* strokeseg_stream_changes(
    const strokeseg_stream* stream);
STROKESEG_ANALYSIS_API void strokeseg_stream_line_range(const strokeseg_stream* stream,
                                                        int32_t* first, int32_t* last);
/* The two series of the result on the bars seen so far, strokeseg_stream_bars
 * floats each; either may be null. */
STROKESEG_ANALYSIS_API int strokeseg_stream_series(const strokeseg_stream* stream, float* strokes,
                                                   float* segments);

/* The zones of the result on the bars seen so far (see strokeseg_zone). The
 * pointer stays valid until the next call that changes the stream. A stream
 * follows its zones from the first of these four reads on, so that one whose
 * zones are never read pays nothing for them; that first read finds no
 * zones and no changes when no memory can be had for them, and tries again
 * at the next read. */
STROKESEG_ANALYSIS_API int32_t strokeseg_stream_zone_count(const strokeseg_stream* stream,
                                                           int32_t level);
STROKESEG_ANALYSIS_API const strokeseg_zone* strokeseg_stream_zones(const strokeseg_stream* stream,
                                                                    int32_t level);

/* What the last append or update changed in the zones, stroke zones first,
 * each level in the order of firstBar (between two zones that both results
 * hold, those dropped before those formed). A zone is the same zone in two
 * results when its level, firstBar, zg and zd are the same.
 *   FORMED: a zone with no same zone in the result before.
 *   DROPPED: a zone of the result before with no same zone now; the record
 *     holds it as it was.
 *   EXTENDED: the same zone, open now, with another lastBar, gg, dd or
 *     number of strokes, or ended before (strokes came, went or moved).
 *   ENDED: the same zone, ended now, and open before or ended with other
 *     fields (its leaving stroke came, or it left elsewhere or otherwise).
 * The record holds the zone as it is now, unless dropped. A zone whose only
 * change is that it is no longer provisional is not told. */
#define STROKESEG_ZONE_FORMED 1
#define STROKESEG_ZONE_EXTENDED 2
#define STROKESEG_ZONE_ENDED 3
#define STROKESEG_ZONE_DROPPED 4

typedef struct strokeseg_zone_change {
    int32_t action; /* STROKESEG_ZONE_* */
    strokeseg_zone zone;
} strokeseg_zone_change;

STROKESEG_ANALYSIS_API int32_t strokeseg_stream_zone_change_count(const strokeseg_stream* stream);
STROKESEG_ANALYSIS_API const strokeseg_zone_change* strokeseg_stream_zone_changes(
    const strokeseg_stream* stream);

/* As-of history: every stroke endpoint and segment extreme that the result
 * at any bar t held, one row per longest stretch of consecutive bars t whose
 * results hold it (an item that is dropped and comes back later gets a
 * second row; one that moves up its list as an earlier one drops keeps its
 * row).
 * The result at t holds exactly the rows with appearedAt <= t and
 * (disappearedAt > t or disappearedAt == -1). Rows are ordered by
 * appearedAt, stroke rows before segment rows of the same bar. O(bars). */
typedef struct strokeseg_row {
    int32_t level;
    int32_t kind;
    int32_t bar;
    float value;
    int32_t appearedAt;    /* the first bar t whose result holds it */
    int32_t disappearedAt; /* the first later bar whose result does not, -1 if
                              the result on the whole series still holds it */
} strokeseg_row;

typedef struct strokeseg_history strokeseg_history;
STROKESEG_ANALYSIS_API int strokeseg_history_build(int32_t bars, const float* high,
                                                   const float* low, const float* third,
                                                   strokeseg_history** history);
STROKESEG_ANALYSIS_API int32_t strokeseg_history_count(const strokeseg_history* history);
STROKESEG_ANALYSIS_API const strokeseg_row* strokeseg_history_rows(
    const strokeseg_history* history);
STROKESEG_ANALYSIS_API void strokeseg_history_free(strokeseg_history* history);

/* As-of zone history: every zone that the result at any bar t held, one
 * row per stretch of consecutive bars t whose results hold it with the same
 * fields (provisional aside; a zone that changes and changes back gets a
 * row for each stretch). The zones of the result at t are exactly the rows
 * with appearedAt <= t and (disappearedAt > t or disappearedAt == -1), with
 * their fields but provisional, which in a row tells what the history
 * knows: 1 when the row ends or the zone is open, else 0 (the result on the
 * whole series may still mark the zone provisional). Rows are ordered by
 * appearedAt, stroke zones before segment zones of the same bar, then by
 * firstBar.
 * O(bars). */
typedef struct strokeseg_zone_row {
    strokeseg_zone zone;
    int32_t appearedAt;    /* the first bar t whose result holds it */
    int32_t disappearedAt; /* the first later bar whose result does not, -1 if
                              the result on the whole series still holds it */
} strokeseg_zone_row;

typedef struct strokeseg_zone_history strokeseg_zone_history;
STROKESEG_ANALYSIS_API int strokeseg_zone_history_build(int32_t bars, const float* high,
                                                        const float* low, const float* third,
                                                        strokeseg_zone_history** history);
STROKESEG_ANALYSIS_API int32_t strokeseg_zone_history_count(const strokeseg_zone_history* history);
STROKESEG_ANALYSIS_API const strokeseg_zone_row* strokeseg_zone_history_rows(
    const strokeseg_zone_history* history);
STROKESEG_ANALYSIS_API void strokeseg_zone_history_free(strokeseg_zone_history* history);

#ifdef __cplusplus
}
#endif

#endif
