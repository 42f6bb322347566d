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
    those that the core writes before it joins them, and the line falls from
    each top and rises from each bottom."""
    high, low, close = (as_series(prices[k]) for k in ("high", "low", "close"))
    result = strokeseg.analyze(high, low, close)
    marks, line = result.strokes, result.segments

    stroke_bars = [p.bar for p in result.stroke_points]
    assert stroke_bars == [b for b in range(1, len(marks) - 1) if marks[b] != 0]
    for point in result.stroke_points:
        assert point.value == marks[point.bar]
        if point.kind == strokeseg.Kind.TOP:
            assert point.value >= high[point.bar]
        else:
            assert point.value <= low[point.bar]

    extremes = as_series(prices["segment_extremes"])
    assert [(p.bar, p.value) for p in result.segment_points] == [
        (b, extremes[b]) for b in np.flatnonzero(extremes)]
    for before, after in zip(result.segment_points, result.segment_points[1:]):
        assert before.kind != after.kind
        steps = np.diff(line[before.bar:after.bar + 1])
        assert (steps >= 0).all() if before.kind == strokeseg.Kind.BOTTOM else (steps <= 0).all()
