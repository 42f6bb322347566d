"""Live bars: a stream that takes one bar at a time and new values of the
forming bar, with the result on the bars seen so far after every call."""

from __future__ import annotations

import ctypes
import threading
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from ._analysis import (Kind, Point, filled, line_bars, no_fill, points_of_table, price_series,
                        stroke_bars, table_of)
from ._series import SeriesLike, float_argument
from ._compiled import extension
from ._native import ADDED, DROPPED, MOVED, SEGMENT, STROKE, check, native, pointer
from ._zones import stream_zones, zone_table

ACTIONS = {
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


def _arguments(*values) -> List[ctypes.c_float]:
    """The float arguments of a call, converted once so that what the stream
    keeps of a bar is what the library was given, bit for bit."""
    converted = [float_argument(v) for v in values]
    return [v if isinstance(v, ctypes.c_float) else ctypes.c_float(v) for v in converted]


def _bits(values: List[ctypes.c_float]) -> np.ndarray:
    return np.frombuffer(b"".join(bytes(v) for v in values), np.float32)


def _change(record) -> Change:
    moved = record.action == MOVED
    return Change(ACTIONS[record.level][record.action], Kind(record.kind), record.bar,
                  record.value, record.fromBar if moved else None,
                  record.fromValue if moved else None)


class CtypesStreamBase:
    """The calls of a Stream for every bar, through ctypes; the compiled
    extension's StreamBase takes its place where that is loaded. Both keep,
    for a copy, the bars appended as the library took them (_reserve, _keep,
    _kept) and the last bar's values before the last call when that was an
    update (_last_update), and give the Stream's own methods the library's
    stream (_handle) and the lock that every call holds (_lock)."""

    def __new__(cls, *args, **kwargs):
        self = super().__new__(cls)
        handle = native.strokeseg_stream_new()
        if not handle:
            raise MemoryError("strokeseg: the analysis library could not get memory")
        self._handle = ctypes.c_void_p(handle)
        # The library works with the GIL released, and a read too may finish
        # the work of the calls before it.
        self._lock = threading.Lock()
        # Kept here: at interpreter exit the module's globals may be gone first.
        self._free = native.strokeseg_stream_free
        self._bars = np.empty((3, 64), np.float32)
        self._count = 0
        self._last_update: Optional[np.ndarray] = None
        return self

    def __del__(self):
        handle = getattr(self, "_handle", None)
        if handle:
            self._free(handle)
            self._handle = None

    def _reserve(self, more: int) -> None:
        """Room for `more` bars to keep; the caller holds the lock."""
        if self._count + more > self._bars.shape[1]:
            grown = np.empty((3, max(2 * self._bars.shape[1], self._count + more)), np.float32)
            grown[:, :self._count] = self._bars[:, :self._count]
            self._bars = grown

    def _keep(self, high32: np.ndarray, low32: np.ndarray, third32: np.ndarray) -> None:
        """Keeps bars that the library took; the caller holds the lock."""
        taken = len(high32)
        self._reserve(taken)
        for row, values in enumerate((high32, low32, third32)):
            self._bars[row, self._count:self._count + taken] = values
        self._count += taken
        if taken:
            self._last_update = None

    def _kept(self) -> np.ndarray:
        """The bars kept, 3 rows of float32; the caller holds the lock."""
        return self._bars[:, :self._count].copy()

    def append(self, high: float, low: float, third: float = 0.0) -> None:
        """Adds a bar after the last one; it is now the forming bar."""
        with self._lock:
            self._reserve(1)
            i = self._count
            if type(high) is float and type(low) is float and type(third) is float:
                # The quick way for plain floats: ctypes and the store into
                # float32 round them alike.
                check(native.strokeseg_stream_append(self._handle, high, low, third))
                bars = self._bars
                bars[0, i], bars[1, i], bars[2, i] = high, low, third
            else:
                values = _arguments(high, low, third)
                check(native.strokeseg_stream_append(self._handle, *values))
                self._bars[:, i] = _bits(values)
            self._count = i + 1
            self._last_update = None

    def update_last(self, high: float, low: float, third: float = 0.0) -> None:
        """New values for the forming bar. ValueError before any bar."""
        with self._lock:
            values = _arguments(high, low, third)
            check(native.strokeseg_stream_update_last(self._handle, *values))
            last = self._count - 1
            self._last_update = self._bars[:, last].copy()
            self._bars[:, last] = _bits(values)

    def __len__(self) -> int:
        with self._lock:
            return native.strokeseg_stream_bars(self._handle)

    def changes(self) -> Changes:
        """What the last `append` or `update_last` changed."""
        lists = {STROKE: [], SEGMENT: []}
        first, last = ctypes.c_int32(), ctypes.c_int32()
        with self._lock:
            count = native.strokeseg_stream_change_count(self._handle)
            records = native.strokeseg_stream_changes(self._handle)
            for i in range(count):
                lists[records[i].level].append(_change(records[i]))
            native.strokeseg_stream_line_range(self._handle, ctypes.byref(first),
                                               ctypes.byref(last))
        line = None if first.value < 0 else (first.value, last.value)
        return Changes(lists[STROKE], lists[SEGMENT], line)


# Python names a method in the errors of its arguments: these are the
# Stream's methods.
for _method in (CtypesStreamBase.append, CtypesStreamBase.update_last, CtypesStreamBase.changes):
    _method.__qualname__ = f"Stream.{_method.__name__}"


class Stream(CtypesStreamBase if extension is None else extension.StreamBase):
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

    A stream copies (`copy.copy`, `copy.deepcopy`) and pickles: the copy
    holds the same result and the same changes, and continued with the same
    calls gives the same bits as the original. It keeps its bars for that,
    12 bytes each (float32 high, low and third), and a copy or an unpickled
    stream replays them into the library in one batch, which costs about
    what `extend` with them costs.
    """

    def __init__(self):
        pass  # the base has opened the library's stream

    def __getstate__(self):
        with self._lock:
            return {"version": 1, "bars": self._kept(), "last_update": self._last_update}

    def __setstate__(self, state):
        if state.get("version") != 1:
            raise ValueError("strokeseg: a Stream pickled by another version of strokeseg")
        bars = np.ascontiguousarray(state["bars"], np.float32)
        last_update = state["last_update"]
        count = bars.shape[1]
        # The bars before the last one in one batch, then the last call as
        # it was made, so that the changes it tells are the original's.
        with self._lock:
            self._reserve(count)
            if count:
                check(native.strokeseg_stream_append_bars(self._handle, count - 1,
                                                          pointer(bars[0]), pointer(bars[1]),
                                                          pointer(bars[2]), None))
                first = bars[:, count - 1] if last_update is None else last_update
                check(native.strokeseg_stream_append(self._handle, *_arguments(*first)))
                if last_update is not None:
                    check(native.strokeseg_stream_update_last(self._handle,
                                                              *_arguments(*bars[:, count - 1])))
            self._keep(bars[0], bars[1], bars[2])
            self._last_update = last_update

    def extend(self, high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> None:
        """Appends bars given as series, oldest first, as `append` on each
        would (third None: zeros), in one call into the library. `changes()`
        then tells what the last of them changed. On MemoryError the bars
        before those for which no memory could be had are appended."""
        high32, low32, third32 = price_series(high, low, third)
        with self._lock:
            if native.strokeseg_stream_bars(self._handle) + len(high32) > np.iinfo(np.int32).max:
                raise ValueError("strokeseg: a stream holds at most 2^31 - 1 bars")
            self._reserve(len(high32))
            appended = ctypes.c_int32(0)
            try:
                check(native.strokeseg_stream_append_bars(self._handle, len(high32),
                                                          pointer(high32), pointer(low32),
                                                          pointer(third32), ctypes.byref(appended)))
            finally:
                taken = appended.value
                self._keep(high32[:taken], low32[:taken], third32[:taken])

    def _series(self, which: int, fill: float) -> np.ndarray:
        """One of the two series and, with a fill, the table of its level,
        both of one state of the stream."""
        with self._lock:
            out = np.empty(native.strokeseg_stream_bars(self._handle), np.float32)
            arrays = [None, None]
            arrays[which] = out
            check(native.strokeseg_stream_series(self._handle, pointer(arrays[0]),
                                                 pointer(arrays[1])))
            if no_fill(fill):
                return out
            table = self._table(which)
        return filled(out, fill, stroke_bars(table, len(out)) if which == STROKE
                      else line_bars(table))

    def strokes(self, *, fill: float = 0.0) -> np.ndarray:
        """Function 1's output on the bars seen so far (float32); `fill` as
        `strokeseg.strokes` takes it."""
        return self._series(STROKE, fill)

    def segments(self, *, fill: float = 0.0) -> np.ndarray:
        """Function 2's output on the bars seen so far (float32); `fill` as
        `strokeseg.segments` takes it."""
        return self._series(SEGMENT, fill)

    def _table(self, level: int) -> np.ndarray:
        """The points of a level; the caller holds the lock."""
        return table_of(native.strokeseg_stream_points(self._handle, level),
                        native.strokeseg_stream_count(self._handle, level))

    def _points(self, level: int) -> List[Point]:
        with self._lock:
            table = self._table(level)
        return points_of_table(table)

    def stroke_points(self) -> List[Point]:
        """The stroke endpoints of the result on the bars seen so far, each
        with `provisional` (the last ones, which later bars or new values of
        the forming bar could move or remove)."""
        return self._points(STROKE)

    def segment_points(self) -> List[Point]:
        """The segment extremes of the result on the bars seen so far, each
        with `provisional`."""
        return self._points(SEGMENT)

    def zones(self):
        """The pivot zones of the result on the bars seen so far, as
        `strokeseg.zones` gives them."""
        with self._lock:
            raw = stream_zones(self._handle)
        return zone_table(raw)
