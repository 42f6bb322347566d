"""Strokes and segments of a price series, through the library's function table."""

from __future__ import annotations

import ctypes
import enum
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from ._library import CALC_SEGMENTS, CALC_STROKES, Library, load
from ._native import SEGMENT, STROKE, check, native, pointer
from ._series import SeriesLike, as_float32, check_same_length, check_series, warn_of_nan

_library: Library = load()


class Kind(enum.IntEnum):
    """Kind of an extreme, numbered as the library numbers them."""

    TOP = 1
    BOTTOM = 2


class Point(NamedTuple):
    """An extreme: its bar (0 the oldest), its kind and its price."""

    bar: int
    kind: Kind
    value: float


class Analysis:
    """Both series and the lists of extremes.

    strokes: the stroke-mark series (see `strokes`).
    segments: the segment line (see `segments`).
    stroke_points: the stroke endpoints, oldest first; tops and bottoms
        alternate. The first and the last bar, which carry the third series,
        are not among them; endpoints of any value are.
    segment_points: the segment tops and bottoms that the segment line joins,
        oldest first.
    stroke_table, segment_table: the same lists as NumPy record arrays with
        the fields bar, kind (1 top, 2 bottom), value and provisional (1 when
        bars still to come could move or remove the item).

    The lists of Points are made when first asked for: a million bars give
    some hundred thousand of them.
    """

    __slots__ = ("strokes", "segments", "stroke_table", "segment_table", "_points")

    def __init__(self, strokes, segments, stroke_table: np.ndarray, segment_table: np.ndarray):
        self.strokes = strokes
        self.segments = segments
        self.stroke_table = stroke_table
        self.segment_table = segment_table
        self._points = {}

    @property
    def stroke_points(self) -> List[Point]:
        if "strokes" not in self._points:
            self._points["strokes"] = points_of_table(self.stroke_table)
        return self._points["strokes"]

    @property
    def segment_points(self) -> List[Point]:
        if "segments" not in self._points:
            self._points["segments"] = points_of_table(self.segment_table)
        return self._points["segments"]

    def __repr__(self) -> str:
        return (f"Analysis({len(self.stroke_table)} stroke endpoints, "
                f"{len(self.segment_table)} segment extremes)")


def library_path() -> str:
    """The path of the loaded plug-in library."""
    return str(_library.path)


def analysis_library_path() -> str:
    """The path of the loaded analysis library."""
    return str(native.path)


def price_series(
    high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike]
) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """high, low and third checked and converted to float32; zeros for a
    third that is None."""
    checked = {"high": check_series("high", high), "low": check_series("low", low)}
    if third is not None:
        checked["third"] = check_series("third", third)
    length = check_same_length(**checked)
    warn_of_nan(high=checked["high"], low=checked["low"])
    converted = [as_float32(checked["high"]), as_float32(checked["low"])]
    converted.append(as_float32(checked["third"]) if third is not None else np.zeros(length, np.float32))
    return converted[0], converted[1], converted[2]


def _refused(function: str, length: int) -> MemoryError:
    return MemoryError(
        f"{function}: the library could not obtain the working table for {length} bars"
    )


# A call whose working table the library cannot obtain returns without
# touching its output (its calling frame has no way to say so). The output
# is filled with NaN before the call: every call that works writes over it,
# with 0 at least where no extreme can stand, so NaN left there is the sign.


def _run_strokes(high: np.ndarray, low: np.ndarray, third: np.ndarray) -> np.ndarray:
    out = np.full(len(high), np.nan, np.float32)
    _library.call(CALC_STROKES, out, high, low, third)
    # Bar 1 gets 0 or an endpoint's price, never NaN: a NaN high or low makes
    # no fractal. (The first and the last bar hold the third series.)
    if len(out) > 2 and np.isnan(out[1]):
        raise _refused("strokes", len(out))
    return out


def strokes(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> np.ndarray:
    """The stroke endpoints of bars with the given highs and lows.

    Bars that stand in an inclusion relation are merged, tops and bottoms
    (fractals) are found among the merged bars, and alternating endpoints far
    enough apart are chosen. The result, float32 of the input's length, holds
    at each endpoint bar the top's high or the bottom's low and 0 elsewhere;
    the first and the last bar receive `third`'s values there (0 when `third`
    is None), and count as marks for `segments` where they are above 0.

    Inputs are NumPy arrays or sequences of real numbers of one length; they
    are converted to contiguous float32 once (not at all when they are so).

    Raises TypeError for non-numeric input, ValueError for input that is not
    one-dimensional or of different lengths, and MemoryError when the library
    cannot obtain its working table. Masked arrays and pandas' nullable
    numbers (Float64, Int64) are taken with NaN for a missing value. NaN in
    `high` or `low` draws a RuntimeWarning: the library takes NaN as it is, a
    bar with a NaN high or low is never an endpoint, and it can keep the
    bars around it from being ones (a NaN compares false with every price);
    drop or fill such bars first.
    """
    return _run_strokes(*price_series(high, low, third))


def segments(marks: SeriesLike) -> np.ndarray:
    """The segment line over a stroke-mark series, as `strokes` returns it.

    A value above 0 marks a stroke endpoint; 0, negative values and NaN are
    no marks. Segment tops and bottoms are found among the strokes between
    consecutive marks; the result, float32 of the input's length, holds each
    at its bar, the straight line between neighbouring ones, and 0 before the
    first and after the last.

    Raises TypeError for non-numeric input, ValueError for input that is not
    one-dimensional, and MemoryError when the library cannot obtain its
    working table.
    """
    marks32 = as_float32(check_series("marks", marks))
    out = np.full(len(marks32), np.nan, np.float32)
    _library.call(CALC_SEGMENTS, out, marks32, None, None)
    # The last bar is always 0 after a call that works.
    if len(out) > 0 and np.isnan(out[-1]):
        raise _refused("segments", len(out))
    return out


_KINDS = {1: Kind.TOP, 2: Kind.BOTTOM}
_POINT_DTYPE = np.dtype([("bar", np.int32), ("kind", np.int32), ("value", np.float32),
                         ("provisional", np.int32)])


def table_of(records, count: int) -> np.ndarray:
    """A record array copied from `count` strokeseg_point records."""
    if count == 0:
        return np.zeros(0, _POINT_DTYPE).view(np.recarray)
    return np.ctypeslib.as_array(records, shape=(count,)).astype(_POINT_DTYPE).view(np.recarray)


def points_of_table(table: np.ndarray) -> List[Point]:
    kinds = [_KINDS[k] for k in table["kind"].tolist()]
    return list(map(Point, table["bar"].tolist(), kinds, table["value"].tolist()))


def _table(lists, level: int) -> np.ndarray:
    return table_of(native.strokeseg_lists_points(lists, level),
                    native.strokeseg_lists_count(lists, level))


def _lists(high: np.ndarray, low: np.ndarray, third: np.ndarray, marks, line):
    """Runs the batch part of the analysis library; the tables of both levels."""
    lists = ctypes.c_void_p()
    check(native.strokeseg_analyze(len(high), pointer(high), pointer(low), pointer(third),
                                   pointer(marks), pointer(line), ctypes.byref(lists)))
    try:
        return _table(lists, STROKE), _table(lists, SEGMENT)
    finally:
        native.strokeseg_lists_free(lists)


def stroke_points(marks: np.ndarray, high: SeriesLike, low: SeriesLike) -> List[Point]:
    """The stroke endpoints of the bars with these highs and lows, with their
    kinds, as the computation that wrote `marks` (a series from `strokes`)
    found them: every endpoint on bars 1 to n - 2, whatever its value (0 and
    negative ones too, which `segments` does not take as marks)."""
    high32, low32, third32 = price_series(high, low, None)
    check_same_length(marks=check_series("marks", marks), high=high32)
    return points_of_table(_lists(high32, low32, third32, None, None)[0])


def segment_points(marks: SeriesLike, line: Optional[SeriesLike] = None) -> List[Point]:
    """The segment tops and bottoms that `segments` writes into its line over
    `marks`: a top where a stroke down begins, a bottom where a stroke up
    begins, between consecutive marks above 0. Taken from the computation;
    `line` is not needed and only checked for its length."""
    marks32 = as_float32(check_series("marks", marks))
    if line is not None:
        check_same_length(marks=marks32, line=check_series("line", line))
    lists = ctypes.c_void_p()
    check(native.strokeseg_segment_extremes(len(marks32), pointer(marks32), None,
                                            ctypes.byref(lists)))
    try:
        return points_of_table(_table(lists, SEGMENT))
    finally:
        native.strokeseg_lists_free(lists)


def analyze(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> Analysis:
    """`strokes` and `segments` of the bars, with the lists of stroke
    endpoints and segment extremes that the computation found, in one linear
    pass that releases the GIL.

    Takes the same arguments and raises the same errors as `strokes`, and
    MemoryError when the library cannot get the memory for the lists."""
    high32, low32, third32 = price_series(high, low, third)
    marks = np.empty(len(high32), np.float32)
    line = np.empty(len(high32), np.float32)
    return Analysis(marks, line, *_lists(high32, low32, third32, marks, line))
