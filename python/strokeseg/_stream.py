"""Live bars: a stream that takes one bar at a time and new values of the
forming bar, with the result on the bars seen so far after every call."""

from __future__ import annotations

import ctypes
import threading
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from ._analysis import Kind, Point, price_series, points_of_table, table_of
from ._series import SeriesLike, float_argument
from ._native import ADDED, DROPPED, MOVED, SEGMENT, STROKE, check, native, pointer
from ._zones import stream_zones, zone_table

_ACTIONS = {
    STROKE: {ADDED: "added", MOVED: "moved", DROPPED: "dropped"},
    SEGMENT: {ADDED: "written", MOVED: "replaced", DROPPED: "dropped"},
}


class Change(NamedTuple):
    """One change of a list: `action` is "added", "moved" or "dropped" for a
    stroke endpoint and "written", "replaced" or "dropped" for a segment
    extreme; `bar` and `value` are the item's (its last ones when dropped);
    a moved or replaced item also tells the bar and value it left."""

    action: str
    kind: Kind
    bar: int
    value: float
    from_bar: Optional[int] = None
    from_value: Optional[float] = None


class Changes(NamedTuple):
    """What the last call changed: the stroke endpoints, the segment
    extremes, and the bars (first, last) outside which the segment line
    kept every value, None when it kept them all."""

    strokes: List[Change]
    segments: List[Change]
    line: Optional[Tuple[int, int]]


class Stream:
    """Bars appended one at a time, oldest first. The last bar appended is
    the forming one: `update_last` replaces its values any number of times
    until the next `append`.

    After every call `strokes()` and `segments()` are the two series that the
    plug-in functions give on the bars seen so far, bit for bit, and
    `changes()` tells what the call changed. A call costs O(1) amortised,
    and memory grows with the number of endpoints, not of bars.

        >>> live = strokeseg.Stream()
        >>> live.extend(past["high"], past["low"], past["close"])   # bars so far
        >>> live.append(high, low, price)        # a new forming bar
        >>> live.update_last(high, low, price)   # the forming bar moved
        >>> live.changes().strokes               # endpoints added, moved, dropped

    Raises MemoryError when the library cannot get memory; the stream then
    holds what it held before the call. Every method may be called from
    several threads at once: each holds the stream's lock for its call.
    """

    def __init__(self):
        handle = native.strokeseg_stream_new()
        if not handle:
            raise MemoryError("strokeseg: the analysis library could not get memory")
        self._handle = ctypes.c_void_p(handle)
        # The library works with the GIL released, and a read too may finish
        # the work of the calls before it.
        self._lock = threading.Lock()
        # Kept here: at interpreter exit the module's globals may be gone first.
        self._free = native.strokeseg_stream_free

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle:
            self._free(handle)
            self._handle = None

    def append(self, high: float, low: float, third: float = 0.0) -> None:
        """Adds a bar after the last one; it is now the forming bar."""
        with self._lock:
            check(native.strokeseg_stream_append(self._handle, float_argument(high),
                                                 float_argument(low), float_argument(third)))

    def extend(self, high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> None:
        """Appends bars given as series, oldest first, as `append` on each
        would (third None: zeros), in one call into the library. `changes()`
        then tells what the last of them changed. On MemoryError the bars
        before those for which no memory could be had are appended."""
        high32, low32, third32 = price_series(high, low, third)
        with self._lock:
            if native.strokeseg_stream_bars(self._handle) + len(high32) > np.iinfo(np.int32).max:
                raise ValueError("strokeseg: a stream holds at most 2^31 - 1 bars")
            check(native.strokeseg_stream_append_bars(self._handle, len(high32), pointer(high32),
                                                      pointer(low32), pointer(third32), None))

    def update_last(self, high: float, low: float, third: float = 0.0) -> None:
        """New values for the forming bar. ValueError before any bar."""
        with self._lock:
            check(native.strokeseg_stream_update_last(self._handle, float_argument(high),
                                                      float_argument(low), float_argument(third)))

    def __len__(self) -> int:
        with self._lock:
            return native.strokeseg_stream_bars(self._handle)

    def _series(self, which: int) -> np.ndarray:
        with self._lock:
            out = np.empty(native.strokeseg_stream_bars(self._handle), np.float32)
            arrays = [None, None]
            arrays[which] = out
            check(native.strokeseg_stream_series(self._handle, pointer(arrays[0]),
                                                 pointer(arrays[1])))
        return out

    def strokes(self) -> np.ndarray:
        """Function 1's output on the bars seen so far (float32)."""
        return self._series(0)

    def segments(self) -> np.ndarray:
        """Function 2's output on the bars seen so far (float32)."""
        return self._series(1)

    def _points(self, level: int) -> List[Point]:
        with self._lock:
            table = table_of(native.strokeseg_stream_points(self._handle, level),
                             native.strokeseg_stream_count(self._handle, level))
        return points_of_table(table)

    def stroke_points(self) -> List[Point]:
        """The stroke endpoints of the result on the bars seen so far."""
        return self._points(STROKE)

    def segment_points(self) -> List[Point]:
        """The segment extremes of the result on the bars seen so far."""
        return self._points(SEGMENT)

    def zones(self):
        """The pivot zones of the result on the bars seen so far, as
        `strokeseg.zones` gives them."""
        with self._lock:
            raw = stream_zones(self._handle)
        return zone_table(raw)

    def changes(self) -> Changes:
        """What the last `append` or `update_last` changed."""
        lists = {STROKE: [], SEGMENT: []}
        first, last = ctypes.c_int32(), ctypes.c_int32()
        with self._lock:
            count = native.strokeseg_stream_change_count(self._handle)
            records = native.strokeseg_stream_changes(self._handle)
            for i in range(count):
                c = records[i]
                moved = c.action == MOVED
                lists[c.level].append(Change(_ACTIONS[c.level][c.action], Kind(c.kind), c.bar,
                                             c.value, c.fromBar if moved else None,
                                             c.fromValue if moved else None))
            native.strokeseg_stream_line_range(self._handle, ctypes.byref(first),
                                               ctypes.byref(last))
        line = None if first.value < 0 else (first.value, last.value)
        return Changes(lists[STROKE], lists[SEGMENT], line)
