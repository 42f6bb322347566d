"""What a quant developer tries first, as a table: NaN for no value, the
provisional flag, copies and pickles of a stream, and tables keyed by the
caller's index. Each case is one thing that did not work before."""

import copy
import pickle

import numpy as np
import pandas as pd
import pytest

import strokeseg
from conftest import REFERENCE, as_series

ENTRY = REFERENCE["files"][0]
HIGH, LOW, CLOSE = (as_series(ENTRY[k]) for k in ("high", "low", "close"))


def bits(array):
    return np.asarray(array, np.float32).view(np.uint32)


def fill_is_nan_where_the_plugin_writes_no_value():
    plain = strokeseg.analyze(HIGH, LOW, CLOSE)
    nan = strokeseg.analyze(HIGH, LOW, CLOSE, fill=np.nan)
    endpoints = [p.bar for p in plain.stroke_points] + [0, len(HIGH) - 1]
    first, last = plain.segment_points[0].bar, plain.segment_points[-1].bar
    for got, want, kept in ((nan.strokes, plain.strokes, endpoints),
                            (nan.segments, plain.segments, range(first, last + 1))):
        held = np.zeros(len(want), bool)
        held[list(kept)] = True
        assert np.array_equal(bits(got[held]), bits(want[held]))
        assert np.isnan(got[~held]).all() and (want[~held] == 0).all()
    # Every entry point takes it and gives the same series.
    marks = strokeseg.strokes(HIGH, LOW, CLOSE, fill=np.nan)
    assert np.array_equal(bits(marks), bits(nan.strokes))
    assert np.array_equal(bits(strokeseg.segments(plain.strokes, fill=np.nan)), bits(nan.segments))
    frame = strokeseg.analyze_frame(pd.DataFrame({"high": HIGH, "low": LOW, "close": CLOSE}),
                                    fill=np.nan)
    assert np.array_equal(bits(frame["segments"]), bits(nan.segments))
    live = strokeseg.Stream()
    live.extend(HIGH, LOW, CLOSE)
    assert np.array_equal(bits(live.strokes(fill=np.nan)), bits(nan.strokes))
    assert np.array_equal(bits(live.segments(fill=np.nan)), bits(nan.segments))
    # An endpoint whose value is 0 is a value, not a gap.
    high = np.array([3, 1, 3, 4, 5, 6, 5, 4], np.float32)
    zero = strokeseg.strokes(high, high - 1, [1] * 8, fill=np.nan)
    assert zero[1] == 0 and np.isnan(zero[2])


def points_stream_and_tables_tell_what_is_provisional():
    result = strokeseg.analyze(HIGH, LOW, CLOSE)
    for points, table in ((result.stroke_points, result.stroke_table),
                          (result.segment_points, result.segment_table)):
        assert [p.provisional for p in points] == (table["provisional"] == 1).tolist()
    assert result.stroke_points[-1].provisional and not result.stroke_points[0].provisional
    # Points still unpack and compare as (bar, kind, value).
    bar, kind, value = result.stroke_points[-1]
    assert result.stroke_points[-1] == strokeseg.Point(bar, kind, value)
    assert "provisional=True" in repr(result.stroke_points[-1])
    live = strokeseg.Stream()
    live.extend(HIGH, LOW, CLOSE)
    assert [p.provisional for p in live.stroke_points()] == [p.provisional for p in result.stroke_points]
    assert [p.provisional for p in live.segment_points()] == [p.provisional for p in result.segment_points]
    # The history marks the rows still there at the end as the lists do.
    rows = strokeseg.history(HIGH, LOW, CLOSE)
    for level, points in (("stroke", result.stroke_points), ("segment", result.segment_points)):
        held = rows[(rows.level == level) & (rows.disappeared_at == -1)]
        assert held.bar.tolist() == [p.bar for p in points]
        assert held.provisional.tolist() == [p.provisional for p in points]
    assert not rows.provisional[rows.disappeared_at != -1].any()


def stream_copies_and_pickles_with_its_state():
    rng = np.random.default_rng(7)
    original = strokeseg.Stream()
    original.extend(HIGH[:150], LOW[:150], CLOSE[:150])
    original.update_last(float(HIGH[149]) + 2, float(LOW[149]), float(CLOSE[149]))
    copies = [copy.copy(original), copy.deepcopy(original), pickle.loads(pickle.dumps(original))]
    fresh = pickle.loads(pickle.dumps(strokeseg.Stream()))
    assert len(fresh) == 0 and fresh.stroke_points() == []
    final = np.stack([HIGH, LOW, CLOSE]).copy()  # the bars as the last call left them
    final[:, 149] = (HIGH[149] + 2, LOW[149], CLOSE[149])
    for bar in range(150, len(HIGH)):
        # Appends and updates of the forming bar, on all.
        calls = [("append", (float(HIGH[bar]), float(LOW[bar]), float(CLOSE[bar])))]
        if rng.random() < 0.5:
            calls.append(("update_last", (float(HIGH[bar]) + 1, float(LOW[bar]) - 1,
                                          float(CLOSE[bar]))))
        final[:, bar] = calls[-1][1]
        for name, values in calls:
            for stream in [original] + copies:
                getattr(stream, name)(*values)
            for other in copies:
                assert other.changes() == original.changes()
                assert np.array_equal(bits(other.segments()), bits(original.segments()))
                assert other.stroke_points() == original.stroke_points()
        if bar % 40 == 0:  # a copy of a copy, taken midway
            copies.append(pickle.loads(pickle.dumps(copies[-1])))
    assert np.array_equal(bits(copies[-1].strokes()), bits(strokeseg.strokes(*final)))
    # A signalling NaN as the third series of the last bar (which function 1
    # writes there) stays signalling in a copy, after an append and an update.
    signalling = np.array([0x7FA00001], np.uint32).view(np.float32)[0]
    for update in (False, True):
        live = strokeseg.Stream()
        live.extend(HIGH[:50], LOW[:50], CLOSE[:50])
        live.append(HIGH[50], LOW[50], signalling)
        if update:
            live.update_last(HIGH[50] + 1, LOW[50], signalling)
        again = pickle.loads(pickle.dumps(live))
        assert bits(live.strokes())[-1] == 0x7FA00001
        assert np.array_equal(bits(again.strokes()), bits(live.strokes()))
        assert again.changes() == live.changes()


def tables_are_keyed_by_the_callers_index():
    dates = pd.date_range("2020-01-01", periods=len(HIGH), freq="B", name="date")
    high, low, close = (pd.Series(v, index=dates) for v in (HIGH, LOW, CLOSE))
    rows = strokeseg.history(high, low, close)
    plain = strokeseg.history(HIGH, LOW, CLOSE)
    assert list(rows.columns) == ["level", "kind", "bar", "label", "value", "appeared_at",
                                  "appeared", "disappeared_at", "disappeared", "provisional"]
    assert (rows.label.to_numpy() == dates[plain.bar].to_numpy()).all()
    assert (rows.appeared.to_numpy() == dates[plain.appeared_at].to_numpy()).all()
    gone = (plain.disappeared_at != -1).to_numpy()
    assert (rows.disappeared[gone].to_numpy() == dates[plain.disappeared_at[gone]]).all()
    assert rows.disappeared[~gone].isna().all() and gone.any() and not gone.all()
    assert rows.drop(columns=["label", "appeared", "disappeared"]).equals(plain)
    result = strokeseg.analyze(high, low, close)
    frame = result.segment_frame
    assert (frame.index == dates[result.segment_table["bar"]]).all()
    assert frame.bar.tolist() == result.segment_table["bar"].tolist()
    assert frame.provisional.tolist() == (result.segment_table["provisional"] == 1).tolist()
    # Without an index the frame is keyed by bar numbers.
    bare = strokeseg.analyze(HIGH, LOW, CLOSE)
    assert bare.stroke_frame.index.tolist() == bare.stroke_table["bar"].tolist()


CASES = [fill_is_nan_where_the_plugin_writes_no_value,
         points_stream_and_tables_tell_what_is_provisional,
         stream_copies_and_pickles_with_its_state,
         tables_are_keyed_by_the_callers_index]


@pytest.mark.parametrize("case", CASES, ids=[c.__name__ for c in CASES])
def test_first_use(case):
    case()
