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
    segment_points: the segment tops and bottoms through which the segment
        line runs, oldest first.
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


def _same_bits(a: np.ndarray, b: np.ndarray) -> bool:
    return bool(np.array_equal(a.view(np.uint32), b.view(np.uint32)))


def _line_gives(line: np.ndarray, p: int, k: int) -> bool:
    """Whether the straight line from bar p to bar k, computed as the segment
    function computes it in 32-bit floats, gives the values between them."""
    left = line[p]
    d = line[k] - left
    w = np.float32(k - p)
    f = np.arange(1, k - p, dtype=np.float32)
    return _same_bits((d / w) * f + left, line[p + 1 : k])


def segment_points(marks: np.ndarray, line: np.ndarray) -> List[Point]:
    """The segment tops and bottoms in a line from `segments` over `marks`.

    Every extreme is a mark whose value the line keeps, and tops and bottoms
    alternate; a top is found where a stroke down starts, a bottom where a
    stroke up starts. The line need not turn at an extreme (a top may lie
    below the bottom before it), so the extremes are found as a path from the
    first bar of the line to its last: each step goes to a mark of the other
    kind from which the line between the two, drawn as the segment function
    draws it, gives every bar in between."""
    drawn = np.flatnonzero(line > 0)
    if len(drawn) == 0:
        return []
    first, last = int(drawn[0]), int(drawn[-1])
    mark_bars = [int(b) for b in np.flatnonzero(marks > 0)]
    candidates: List[Point] = []
    for index, bar in enumerate(mark_bars[:-1]):
        if first <= bar <= last and _same_bits(line[bar : bar + 1], marks[bar : bar + 1]):
            rising = marks[mark_bars[index + 1]] > marks[bar]
            candidates.append(Point(bar, Kind.BOTTOM if rising else Kind.TOP, float(marks[bar])))
    if not candidates or candidates[0].bar != first:
        return []

    # A mark that merely lies on the line can start a step that leads
    # nowhere; such dead ends are left and never tried again.
    dead = [False] * len(candidates)
    path, try_from = [0], [1]
    while path and candidates[path[-1]].bar != last:
        at = path[-1]
        step = try_from[-1]
        while step < len(candidates) and (
            dead[step]
            or candidates[step].kind == candidates[at].kind
            or not _line_gives(line, candidates[at].bar, candidates[step].bar)
        ):
            step += 1
        if step == len(candidates):
            dead[at] = True
            path.pop()
            try_from.pop()
            continue
        try_from[-1] = step + 1
        path.append(step)
        try_from.append(step + 1)

    # Two extremes in a row that lie on one straight line through their
    # neighbours show nothing in the line; they are left out.
    points: List[Point] = []
    for c in path:
        points.append(candidates[c])
        while len(points) >= 4 and _line_gives(line, points[-4].bar, points[-1].bar):
            del points[-3:-1]
    return points


def analyze(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None) -> Analysis:
    """`strokes` and `segments` of the bars, with the extremes read from them.

    Takes the same arguments and raises the same errors as `strokes`."""
    high32, low32, third32 = _price_series(high, low, third)
    marks = _run_strokes(high32, low32, third32)
    line = segments(marks)
    return Analysis(marks, line, stroke_points(marks, high32, low32), segment_points(marks, line))
