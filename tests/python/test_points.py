"""The stroke endpoints and segment extremes that analyze reads from the two
series, on small series whose answers are known."""

import numpy as np
import pytest

import strokeseg
from strokeseg import Kind, Point

TOP, BOTTOM = Kind.TOP, Kind.BOTTOM


@pytest.mark.parametrize(
    "high, low, expected",
    [
        pytest.param([10, 12, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13],
                     [8, 10, 12, 11, 10, 9, 8, 9, 10, 11, 12, 11],
                     [(2, TOP, 14), (6, BOTTOM, 8), (10, TOP, 14)], id="alternating endpoints"),
        # The top is marked at bar 3 with the high 14 of bar 2, merged with it.
        pytest.param([10, 12, 14, 13.5, 12], [8, 9, 11, 11.5, 10], [(3, TOP, 14)],
                     id="value from an earlier bar of the merged run"),
        # Bar 1 has high, low and value 12: its kind follows from the bottom after it.
        pytest.param([10, 12, 9, 8, 7, 6, 8, 9, 10, 11], [8, 12, 7, 6, 5, 4, 6, 7, 8, 9],
                     [(1, TOP, 12), (5, BOTTOM, 4)], id="top on a bar with high equal to low"),
        pytest.param([10, 11, 12, 13], [5, 6, 7, 8], [], id="no endpoint"),
        pytest.param([7], [3], [], id="one bar"),
    ],
)
def test_stroke_points(high, low, expected):
    result = strokeseg.analyze(high, low, [50.0] * len(high))
    assert result.stroke_points == [Point(*p) for p in expected]


@pytest.mark.parametrize(
    "marks, expected",
    [
        pytest.param([7, 12, 9, 14, 13, 14, 12, 15, 14, 18], [(3, TOP, 14), (6, BOTTOM, 12)],
                     id="falling line"),
        pytest.param([9, 4, 9, 4, 0, 7, 0, 0, 6, 8, 3, 5, 3], [(3, BOTTOM, 4), (9, TOP, 8)],
                     id="rising line"),
        # The mark 6 at bar 6 lies exactly on the line from 4 to 8.
        pytest.param([9, 4, 9, 4, 0, 7, 6, 0, 6, 8, 3, 5, 3], [(3, BOTTOM, 4), (9, TOP, 8)],
                     id="mark on the line is no extreme"),
        pytest.param([14, 18, 17, 22, 17, 21, 17, 21], [(3, TOP, 22), (4, BOTTOM, 17)],
                     id="extremes on neighbouring bars"),
        pytest.param([0, 10, 0, 5, 0, 12, 0, 7, 0, 15, 0, 9, 0, 13, 0, 8], [(9, TOP, 15)],
                     id="single extreme"),
        # The stroke from bar 3 to bar 4 is flat, which counts as down.
        pytest.param([13, 8, 11, 12, 12, 9, 10], [(3, TOP, 12)], id="flat stroke is a top"),
        pytest.param([0, 10, 0, 5, 0, 12, 0, 7, 0, 15, 0, 9], [], id="no extreme"),
    ],
)
def test_segment_points(marks, expected):
    marks = np.array(marks, np.float32)
    line = strokeseg.segments(marks)
    assert strokeseg.segment_points(marks, line) == [Point(*p) for p in expected]
