"""The package's results equal the C++ results to the bit: the case table of
both functions and every sample price file."""

import numpy as np
import pandas as pd
import pytest

import strokeseg
from conftest import REFERENCE, as_series, same_bits

STROKE_CASES = REFERENCE["stroke_cases"]
SEGMENT_CASES = REFERENCE["segment_cases"]
FILES = REFERENCE["files"]
WALKS = REFERENCE["walks"]


def test_reference_is_complete():
    assert STROKE_CASES and SEGMENT_CASES and FILES


@pytest.mark.parametrize("case", STROKE_CASES, ids=[c["name"] for c in STROKE_CASES])
def test_stroke_cases(case):
    out = strokeseg.strokes(as_series(case["high"]), as_series(case["low"]), as_series(case["third"]))
    assert same_bits(out, case["out"]), out


@pytest.mark.parametrize("case", SEGMENT_CASES, ids=[c["name"] for c in SEGMENT_CASES])
def test_segment_cases(case):
    out = strokeseg.segments(as_series(case["marks"]))
    assert same_bits(out, case["out"]), out


@pytest.mark.parametrize("prices", FILES, ids=[f["name"] for f in FILES])
def test_sample_files(prices):
    high, low, close = (as_series(prices[k]) for k in ("high", "low", "close"))
    marks = strokeseg.strokes(high, low, close)
    assert same_bits(marks, prices["strokes"])
    assert same_bits(strokeseg.segments(marks), prices["segments"])

    result = strokeseg.analyze(high, low, close)
    assert same_bits(result.strokes, prices["strokes"])
    assert same_bits(result.segments, prices["segments"])

    frame = pd.DataFrame({"Open": close, "High": high, "Low": low, "Close": close},
                         index=pd.RangeIndex(100, 100 + len(high)))
    table = strokeseg.analyze_frame(frame)
    assert list(table.columns) == ["strokes", "segments"]
    assert table.index.equals(frame.index)
    assert same_bits(table["strokes"].to_numpy(), prices["strokes"])
    assert same_bits(table["segments"].to_numpy(), prices["segments"])


@pytest.mark.parametrize("prices", FILES, ids=[f["name"] for f in FILES])
def test_points_of_sample_files(prices):
    """The extremes that analyze reads agree with the core on real prices:
    stroke endpoints are the marked bars inside the series, segment extremes
    those that the core writes before it joins them."""
    high, low, close = (as_series(prices[k]) for k in ("high", "low", "close"))
    result = strokeseg.analyze(high, low, close)
    marks = result.strokes

    stroke_bars = [p.bar for p in result.stroke_points]
    assert stroke_bars == [b for b in range(1, len(marks) - 1) if marks[b] != 0]
    for point in result.stroke_points:
        assert point.value == marks[point.bar]
        if point.kind == strokeseg.Kind.TOP:
            assert point.value >= high[point.bar]
        else:
            assert point.value <= low[point.bar]

    assert_segment_points(result, prices)


@pytest.mark.parametrize("walk", WALKS, ids=[w["name"] for w in WALKS])
def test_segment_points_of_random_walks(walk):
    """On random walks a segment top can lie below the bottom before it, so
    that the line runs on through both: the extremes still come out as the
    core writes them."""
    high, low, close = (as_series(walk[k]) for k in ("high", "low", "close"))
    assert_segment_points(strokeseg.analyze(high, low, close), walk)


def assert_segment_points(result, reference):
    extremes = as_series(reference["segment_extremes"])
    assert [(p.bar, p.value) for p in result.segment_points] == [
        (b, extremes[b]) for b in np.flatnonzero(extremes)]
    marks = result.strokes
    for before, after in zip(result.segment_points, result.segment_points[1:]):
        assert before.kind != after.kind
    for point in result.segment_points:
        following = marks[np.flatnonzero(marks[point.bar + 1:] > 0)[0] + point.bar + 1]
        assert point.kind == (strokeseg.Kind.BOTTOM if following > point.value else strokeseg.Kind.TOP)
