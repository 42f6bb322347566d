"""Strokes and segments of a price series, through the library's function table."""

from __future__ import annotations

import enum
from dataclasses import dataclass
from typing import List, NamedTuple, Optional, Tuple

import numpy as np

from ._library import CALC_SEGMENTS, CALC_STROKES, Library, load
from ._series import SeriesLike, as_float32, check_same_length, check_series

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


@dataclass(frozen=True)
class Analysis:
    """Both series and the extremes read from them.

    strokes: the stroke-mark series (see `strokes`).
    segments: the segment line (see `segments`).
    stroke_points: the stroke endpoints, oldest first; tops and bottoms
        alternate. The first and the last bar, which carry the third series,
        are not among them.
    segment_points: the segment tops and bottoms, that is the bars where the
        segment line starts, turns and ends, oldest first.
    """

    strokes: np.ndarray
    segments: np.ndarray
    stroke_points: List[Point]
    segment_points: List[Point]


def library_path() -> str:
    """The path of the loaded library."""
    return str(_library.path)


def _price_series(
    high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike]
) -> Tuple[np.ndarray, np.ndarray, np.ndarray]:
    """high, low and third checked and converted to float32; zeros for a
    third that is None."""
    checked = {"high": check_series("high", high), "low": check_series("low", low)}
    if third is not None:
        checked["third"] = check_series("third", third)
    length = check_same_length(**checked)
    converted = [as_float32(checked["high"]), as_float32(checked["low"])]
    converted.append(as_float32(checked["third"]) if third is not None else np.zeros(length, np.float32))
    return converted[0], converted[1], converted[2]


def _run_strokes(high: np.ndarray, low: np.ndarray, third: np.ndarray) -> np.ndarray:
    out = np.empty(len(high), np.float32)
    _library.call(CALC_STROKES, out, high, low, third)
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
    one-dimensional or of different lengths. A library that cannot obtain its
    working memory returns all zeros: its calling frame has no way to report
    the failure.
    """
    return _run_strokes(*_price_series(high, low, third))


def segments(marks: SeriesLike) -> np.ndarray:
    """The segment line over a stroke-mark series, as `strokes` returns it.

    A value above 0 marks a stroke endpoint; 0, negative values and NaN are
    no marks. Segment tops and bottoms are found among the strokes between
    consecutive marks; the result, float32 of the input's length, holds each
    at its bar, the straight line between neighbouring ones, and 0 before the
    first and after the last.

    Raises TypeError for non-numeric input, ValueError for input that is not
    one-dimensional. As with `strokes`, a library that cannot obtain its
    working memory returns all zeros.
    """
    marks32 = as_float32(check_series("marks", marks))
    out = np.empty(len(marks32), np.float32)
    _library.call(CALC_SEGMENTS, out, marks32, None, None)
    return out


def _kinds_by_alternation(known: List[Optional[Kind]]) -> List[Kind]:
    """Completes kinds that alternate from the first known one; when none is
    known, the first is taken as a top."""
    first_known = next((i for i, kind in enumerate(known) if kind is not None), None)
    start = known[first_known] if first_known is not None else Kind.TOP
    offset = first_known or 0
    other = {Kind.TOP: Kind.BOTTOM, Kind.BOTTOM: Kind.TOP}
    return [start if (i - offset) % 2 == 0 else other[start] for i in range(len(known))]


def stroke_points(marks: np.ndarray, high: np.ndarray, low: np.ndarray) -> List[Point]:
    """The stroke endpoints in a series from `strokes`, with their kinds.

    A top carries the highest high of its merged bars and a bottom their
    lowest low, so a value above the bar's low is a top and one below its high
    a bottom. Only a bar whose high, low and value are all equal leaves the
    kind open; endpoints alternate, so it follows from the others."""
    bars = [int(b) + 1 for b in np.flatnonzero(marks[1:-1] != 0)]
    known: List[Optional[Kind]] = []
    for bar in bars:
        value = marks[bar]
        known.append(Kind.TOP if value > low[bar] else Kind.BOTTOM if value < high[bar] else None)
    kinds = _kinds_by_alternation(known)
    return [Point(bar, kind, float(marks[bar])) for bar, kind in zip(bars, kinds)]


def segment_points(marks: np.ndarray, line: np.ndarray) -> List[Point]:
    """The segment tops and bottoms in a line from `segments` over `marks`.

    They are the marks at which the line starts, ends or turns. A top is
    found where a stroke down starts and a bottom where a stroke up starts,
    so the kind is that of the stroke from the mark to the next one."""
    drawn = np.flatnonzero(line > 0)
    if len(drawn) == 0:
        return []
    first, last = int(drawn[0]), int(drawn[-1])
    mark_bars = np.flatnonzero(marks > 0)
    points = []
    for index, bar in enumerate(mark_bars):
        bar = int(bar)
        if bar < first or bar > last or line[bar] != marks[bar]:
            continue
        if first < bar < last:
            rise_in, rise_out = line[bar] - line[bar - 1], line[bar + 1] - line[bar]
            if (rise_in > 0 and rise_out > 0) or (rise_in < 0 and rise_out < 0):
                continue  # the line runs straight through this mark
        following = marks[mark_bars[index + 1]] if index + 1 < len(mark_bars) else marks[bar]
        kind = Kind.BOTTOM if following > marks[bar] else Kind.TOP
        if first < bar < last and points and points[-1].kind == kind:
            continue  # written tops and bottoms alternate: the line only passes here
        points.append(Point(bar, kind, float(marks[bar])))
    return points


def analyze(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> Analysis:
    """`strokes` and `segments` of the bars, with the extremes read from them.

    Takes the same arguments and raises the same errors as `strokes`."""
    high32, low32, third32 = _price_series(high, low, third)
    marks = _run_strokes(high32, low32, third32)
    line = segments(marks)
    return Analysis(marks, line, stroke_points(marks, high32, low32), segment_points(marks, line))
