"""Strokes and segments of a price series, through the library's function table."""

from __future__ import annotations

import ctypes
import enum
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from ._compiled import extension
from ._library import CALC_SEGMENTS, CALC_STROKES, Library, load
from ._native import SEGMENT, STROKE, check, native, pointer
from ._series import SeriesLike, as_float32, check_same_length, check_series, warn_of_nan

_library: Library = load()


class Kind(enum.IntEnum):
    """Kind of an extreme, numbered as the library numbers them."""

    TOP = 1
    BOTTOM = 2


class _PointFields(NamedTuple):
    bar: int
    kind: Kind
    value: float


class Point(_PointFields):
    """An extreme: its bar (0 the oldest), its kind and its price, and
    `provisional`: True when bars still to come (or new values of a stream's
    forming bar) could move or remove it.

    `provisional` is an attribute beside the three fields: a Point unpacks
    to (bar, kind, value) and compares by them, as it always has."""

    def __new__(cls, bar: int, kind: Kind, value: float, provisional: bool = False):
        point = super().__new__(cls, bar, kind, value)
        point.provisional = provisional
        return point

    def __getnewargs__(self):
        return (self.bar, self.kind, self.value, self.provisional)

    def __repr__(self) -> str:
        shown = super().__repr__()
        return shown[:-1] + ", provisional=True)" if self.provisional else shown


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
    stroke_frame, segment_frame: the same tables as pandas DataFrames keyed
        by the caller's index (the labels of the bars, dates say, when the
        series given were pandas Series; the bar numbers otherwise), with the
        bar numbers beside them.
    index: the caller's index, None unless pandas Series were given.

    The lists of Points are made when first asked for: a million bars give
    some hundred thousand of them.
    """

    __slots__ = ("strokes", "segments", "stroke_table", "segment_table", "index", "_points")

    def __init__(self, strokes, segments, stroke_table: np.ndarray, segment_table: np.ndarray,
                 index=None):
        self.strokes = strokes
        self.segments = segments
        self.stroke_table = stroke_table
        self.segment_table = segment_table
        self.index = index
        self._points = {}

    @property
    def stroke_frame(self):
        return table_frame(self.stroke_table, self.index)

    @property
    def segment_frame(self):
        return table_frame(self.segment_table, self.index)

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


def plugin_library() -> Library:
    """The loaded plug-in library."""
    return _library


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


def refused(function: str, length: int) -> MemoryError:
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
        raise refused("strokes", len(out))
    return out


def strokes(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None, *,
            fill: float = 0.0) -> np.ndarray:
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

    `fill` (np.nan, say) takes the place of the 0 on every bar that holds
    no endpoint (the first and the last bar keep the third series); an
    endpoint whose value is 0 stays 0. The default 0 gives the plug-in's
    output as it is.
    """
    if extension is not None:
        out = extension.strokes(high, low, third, fill)
        if out is not None:
            return out
    high32, low32, third32 = price_series(high, low, third)
    if no_fill(fill):
        return _run_strokes(high32, low32, third32)
    result = analyze(high32, low32, third32)
    return filled(result.strokes, fill, stroke_bars(result.stroke_table, len(high32)))


def segments(marks: SeriesLike, *, fill: float = 0.0) -> np.ndarray:
    """The segment line over a stroke-mark series, as `strokes` returns it.

    A value above 0 marks a stroke endpoint; 0, negative values and NaN are
    no marks. Segment tops and bottoms are found among the strokes between
    consecutive marks; the result, float32 of the input's length, holds each
    at its bar, the straight line between neighbouring ones, and 0 before the
    first and after the last.

    `fill` (np.nan, say) takes the place of the 0 before the first and after
    the last extreme; the default 0 gives the plug-in's output as it is.

    Raises TypeError for non-numeric input, ValueError for input that is not
    one-dimensional, and MemoryError when the library cannot obtain its
    working table.
    """
    if extension is not None:
        out = extension.segments(marks, fill)
        if out is not None:
            return out
    marks32 = as_float32(check_series("marks", marks))
    if not no_fill(fill):
        out = np.empty(len(marks32), np.float32)
        return filled(out, fill, line_bars(segment_table(marks32, out)))
    out = np.full(len(marks32), np.nan, np.float32)
    _library.call(CALC_SEGMENTS, out, marks32, None, None)
    # The last bar is always 0 after a call that works.
    if len(out) > 0 and np.isnan(out[-1]):
        raise refused("segments", len(out))
    return out


_KINDS = {1: Kind.TOP, 2: Kind.BOTTOM}
_POINT_DTYPE = np.dtype([("bar", np.int32), ("kind", np.int32), ("value", np.float32),
                         ("provisional", np.int32)])
# The dtype of the record arrays that table_of gives.
POINT_RECORD = np.dtype((np.record, _POINT_DTYPE))


def table_of(records, count: int) -> np.ndarray:
    """A record array copied from `count` strokeseg_point records."""
    if count == 0:
        return np.zeros(0, _POINT_DTYPE).view(np.recarray)
    return np.ctypeslib.as_array(records, shape=(count,)).astype(_POINT_DTYPE).view(np.recarray)


def points_of_table(table: np.ndarray) -> List[Point]:
    kinds = [_KINDS[k] for k in table["kind"].tolist()]
    provisional = (table["provisional"] != 0).tolist()
    return list(map(Point, table["bar"].tolist(), kinds, table["value"].tolist(), provisional))


def no_fill(fill: float) -> bool:
    """True for the default fill, 0: the plug-in's output as it is."""
    return fill == 0 and not np.signbit(fill)


def filled(series: np.ndarray, fill: float, kept) -> np.ndarray:
    """`series` with `fill` in place of the 0 at every bar but those kept
    (an array of bar numbers); the series itself for a fill of 0."""
    if no_fill(fill):
        return series
    out = np.full(len(series), fill, np.float32)
    out[kept] = series[kept]
    return out


def stroke_bars(table: np.ndarray, length: int) -> np.ndarray:
    """The bars that hold a value in function 1's output: the endpoints,
    and the first and the last bar, which carry the third series."""
    ends = [0, length - 1] if length else []
    return np.union1d(table["bar"], np.array(ends, np.int64)).astype(np.int64)


def line_bars(table: np.ndarray) -> np.ndarray:
    """The bars that the segment line covers: its first extreme to its last."""
    if len(table) == 0:
        return np.zeros(0, np.int64)
    return np.arange(table["bar"][0], table["bar"][-1] + 1, dtype=np.int64)


def _table(lists, level: int) -> np.ndarray:
    return table_of(native.strokeseg_lists_points(lists, level),
                    native.strokeseg_lists_count(lists, level))


def batch_tables(high: np.ndarray, low: np.ndarray, third: np.ndarray, marks, line):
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
    return points_of_table(batch_tables(high32, low32, third32, None, None)[0])


def segment_points(marks: SeriesLike, line: Optional[SeriesLike] = None) -> List[Point]:
    """The segment tops and bottoms that `segments` writes into its line over
    `marks`: a top where a stroke down begins, a bottom where a stroke up
    begins, between consecutive marks above 0. Taken from the computation;
    `line` is not needed and only checked for its length."""
    marks32 = as_float32(check_series("marks", marks))
    if line is not None:
        check_same_length(marks=marks32, line=check_series("line", line))
    return points_of_table(segment_table(marks32, None))


def segment_table(marks32: np.ndarray, line) -> np.ndarray:
    """The table of segment extremes over marks, through the analysis
    library; `line`, when not None, receives function 2's output."""
    lists = ctypes.c_void_p()
    check(native.strokeseg_segment_extremes(len(marks32), pointer(marks32), pointer(line),
                                            ctypes.byref(lists)))
    try:
        return _table(lists, SEGMENT)
    finally:
        native.strokeseg_lists_free(lists)


def analyze(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None, *,
            fill: float = 0.0) -> Analysis:
    """`strokes` and `segments` of the bars, with the lists of stroke
    endpoints and segment extremes that the computation found, in one linear
    pass that releases the GIL.

    Takes the same arguments (`fill` for both series) and raises the same
    errors as `strokes`, and MemoryError when the library cannot get the
    memory for the lists."""
    if extension is not None:
        result = extension.analyze(high, low, third, fill)
        if result is not None:
            return result
    index = index_of(high)
    high32, low32, third32 = price_series(high, low, third)
    marks = np.empty(len(high32), np.float32)
    line = np.empty(len(high32), np.float32)
    stroke_table, segment_table = batch_tables(high32, low32, third32, marks, line)
    if not no_fill(fill):
        marks = filled(marks, fill, stroke_bars(stroke_table, len(marks)))
        line = filled(line, fill, line_bars(segment_table))
    return Analysis(marks, line, stroke_table, segment_table, index)


def index_of(values):
    """The index of a pandas Series or DataFrame, None for anything else."""
    if type(values).__module__.startswith("pandas") and hasattr(values, "index"):
        return values.index
    return None


def index_labels(index, bars: np.ndarray):
    """The labels of the bars in the caller's index, as a pandas Series
    (its index 0, 1, ...); missing (NaT, NaN) where the bar is -1."""
    import pandas as pd

    bars = np.asarray(bars, np.int64)
    taken = pd.Series(index.take(np.maximum(bars, 0)), name=index.name)
    return taken.where(bars >= 0) if (bars < 0).any() else taken


def table_frame(table: np.ndarray, index):
    """A table of points as a DataFrame keyed by the caller's index (bar
    numbers without one)."""
    import pandas as pd

    frame = pd.DataFrame({
        "bar": table["bar"],
        "kind": pd.Categorical.from_codes(table["kind"] - 1, categories=["top", "bottom"]),
        "value": table["value"], "provisional": table["provisional"] != 0,
    })
    frame.index = (pd.Index(table["bar"], name="bar") if index is None
                   else pd.Index(index_labels(index, table["bar"])))
    return frame
