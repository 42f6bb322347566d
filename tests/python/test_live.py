"""Stream and history: the result on every prefix equals the plug-in
functions called on that prefix, bit for bit."""

import numpy as np
import pandas as pd
import pytest

import strokeseg
from conftest import REFERENCE, as_series
from strokeseg import Kind, Point

SERIES = REFERENCE["files"] + REFERENCE["walks"][:3]
TOP, BOTTOM = Kind.TOP, Kind.BOTTOM


def prices(entry):
    return tuple(as_series(entry[k]) for k in ("high", "low", "close"))


def plugin_on_prefix(high, low, close, t):
    marks = strokeseg.strokes(high[: t + 1], low[: t + 1], close[: t + 1])
    return marks, strokeseg.segments(marks)


def same(a, b):
    return a.dtype == b.dtype == np.float32 and np.array_equal(a.view(np.uint32), b.view(np.uint32))


def replay(rows, t, close):
    """The two series at bar t from the rows that the history holds there."""
    level, bar, value, appeared, disappeared = rows
    held = (appeared <= t) & ((disappeared > t) | (disappeared == -1))
    marks = np.zeros(t + 1, np.float32)
    line = np.zeros(t + 1, np.float32)
    strokes = held & (level == "stroke")
    marks[bar[strokes]] = value[strokes]
    marks[t] = close[t]
    marks[0] = close[0]
    extremes = held & (level == "segment")
    bars, values = bar[extremes], value[extremes]
    line[bars] = values
    for (p, left), (k, right) in zip(zip(bars, values), zip(bars[1:], values[1:])):
        slope = np.float32(right - left) / np.float32(k - p)
        line[p + 1 : k] = slope * np.arange(1, k - p, dtype=np.float32) + left
    return marks, line


@pytest.mark.parametrize("entry", SERIES, ids=[e["name"] for e in SERIES])
def test_history_replayed_to_every_bar_equals_the_plugin(entry):
    high, low, close = prices(entry)
    table = strokeseg.history(high, low, close)
    assert isinstance(table, pd.DataFrame)
    assert list(table.columns) == ["level", "kind", "bar", "value", "appeared_at", "disappeared_at",
                                   "provisional"]
    rows = (table["level"].to_numpy(str), table["bar"].to_numpy(), table["value"].to_numpy(np.float32),
            table["appeared_at"].to_numpy(), table["disappeared_at"].to_numpy())
    for t in range(len(high)):
        marks, line = replay(rows, t, close)
        expected_marks, expected_line = plugin_on_prefix(high, low, close, t)
        assert same(marks, expected_marks), t
        assert same(line, expected_line), t


@pytest.mark.parametrize("entry", SERIES, ids=[e["name"] for e in SERIES])
def test_stream_with_updates_of_the_forming_bar_equals_the_plugin(entry):
    high, low, close = prices(entry)
    rng = np.random.default_rng(5)
    live = strokeseg.Stream()
    points = ([], [])
    for t in range(len(high)):
        drafts = rng.integers(0, 3)
        for call in range(drafts + 1):
            scale = np.float32(1) if call == drafts else np.float32(rng.uniform(0.97, 1.03))
            bar = (high[t] * scale, low[t] * scale, close[t] * scale)
            live.append(*bar) if call == 0 else live.update_last(*bar)
            seen_high, seen_low, seen_close = high[: t + 1].copy(), low[: t + 1].copy(), close[: t + 1].copy()
            seen_high[t], seen_low[t], seen_close[t] = bar
            marks, line = plugin_on_prefix(seen_high, seen_low, seen_close, t)
            assert len(live) == t + 1
            assert same(live.strokes(), marks) and same(live.segments(), line), t

            changes = live.changes()
            for before, after, changed in zip(points, (live.stroke_points(), live.segment_points()),
                                              (changes.strokes, changes.segments)):
                applied = list(before)
                for c in changed:
                    if c.action in ("added", "written"):
                        applied.append(Point(c.bar, c.kind, c.value))
                    elif c.action == "dropped":
                        applied.remove(Point(c.bar, c.kind, c.value))
                    else:
                        applied[applied.index(Point(c.from_bar, c.kind, c.from_value))] = Point(c.bar, c.kind, c.value)
                assert applied == after, t
            points = (live.stroke_points(), live.segment_points())


@pytest.mark.parametrize("entry", SERIES, ids=[e["name"] for e in SERIES])
def test_stream_extended_by_runs_of_bars_equals_the_plugin(entry):
    high, low, close = prices(entry)
    rng = np.random.default_rng(6)
    live, one_by_one = strokeseg.Stream(), strokeseg.Stream()
    t = 0
    while t < len(high):
        run = min(len(high) - t, int(rng.choice([1, 2, 3, 50, 5000])))
        live.extend(high[t : t + run], low[t : t + run], close[t : t + run])
        for j in range(t, t + run):
            one_by_one.append(high[j], low[j], close[j])
        t += run
        marks, line = plugin_on_prefix(high, low, close, t - 1)
        assert len(live) == t
        assert same(live.strokes(), marks) and same(live.segments(), line), t
        assert live.changes() == one_by_one.changes(), t
        assert live.stroke_points() == one_by_one.stroke_points(), t


def test_stream_refuses_an_update_before_any_bar():
    with pytest.raises(ValueError, match="append"):
        strokeseg.Stream().update_last(1.0, 0.5, 1.0)


def test_analyze_lists_come_from_the_computation():
    # A lone top on a bar whose high equals its low; a bottom of exactly 0
    # and one below 0, listed as function 1 writes them.
    assert strokeseg.analyze([11.5, 12, 11.5, 9, 8, 8.5, 9.5], [10, 12, 10, 8, 7, 7.5, 8.5],
                             [1] * 7).stroke_points == [Point(1, TOP, 12)]
    assert strokeseg.analyze([10, 8, 10, 11, 12, 13, 14], [8.5, 8, 8.5, 9, 10, 11, 12],
                             [1] * 7).stroke_points == [Point(1, BOTTOM, 8)]
    for shift in (0, -10):
        high = np.array([3, 1, 3, 4, 5, 6, 5, 4], np.float32) + shift
        result = strokeseg.analyze(high, high - 1, [1] * 8)
        assert result.stroke_points == [Point(1, BOTTOM, shift), Point(5, TOP, 6 + shift)]
    # Negative stroke values are no marks: the stroke from bar 13 runs up.
    marks = [1, 1.5, 0, 0, 0, 6, 0, 0, 0, -3, 0, 0, 0, 1, 0, 0, 0, -4, 0, 0, 0, 1.5, 0, 0, 0, -3,
             0, 0, 0, 2.5, 1]
    assert strokeseg.segment_points(marks) == [Point(13, BOTTOM, 1)]
    flat = [1, 1, 3, 1, 2, 1, 1, 1, 1, 1, 1, 2, 1, 1]
    assert strokeseg.segment_points(flat) == [Point(3, BOTTOM, 1), Point(7, TOP, 1), Point(10, BOTTOM, 1)]


def test_history_without_pandas_is_a_record_array(run_python):
    done = run_python(
        "import sys; sys.modules['pandas'] = None\n"
        "import strokeseg\n"
        "rows = strokeseg.history([10, 12, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13],\n"
        "                         [8, 10, 12, 11, 10, 9, 8, 9, 10, 11, 12, 11])\n"
        "print(type(rows).__name__, rows.dtype.names)\n"
        "print([(r.level, r.kind, int(r.bar), float(r.value), int(r.appeared_at), int(r.disappeared_at),\n"
        "        bool(r.provisional)) for r in rows])\n"
    )
    assert done.returncode == 0, done.stderr
    kind, listed = done.stdout.splitlines()
    assert kind == ("recarray ('level', 'kind', 'bar', 'value', 'appeared_at', 'disappeared_at', "
                    "'provisional')")
    # The bottom before the last top is provisional too: only the last
    # merged bars, which a later bar could still change, confirm it.
    assert listed == ("[('stroke', 'top', 2, 14.0, 3, -1, False), ('stroke', 'bottom', 6, 8.0, 7, -1, "
                      "True), ('stroke', 'top', 10, 14.0, 11, -1, True)]")


def test_memory_failure_is_a_memory_error(run_python):
    # The inputs fit; the address space left is too small for the lists.
    done = run_python(
        "import resource, numpy as np, strokeseg\n"
        "n = 4_000_000\n"
        "rng = np.random.default_rng(1)\n"
        "close = (np.cumsum(rng.normal(0, 1, n)) + 1e4).astype(np.float32)\n"
        "high, low = close + 1, close - 1\n"
        "marks = strokeseg.strokes(high, low, close)\n"
        "used = int(open('/proc/self/statm').read().split()[0]) * resource.getpagesize()\n"
        "resource.setrlimit(resource.RLIMIT_AS, (used + (1 << 20), resource.RLIM_INFINITY))\n"
        "try:\n"
        "    strokeseg.history(high, low, close)\n"
        "except MemoryError as error:\n"
        "    print('MemoryError', error)\n"
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.startswith("MemoryError strokeseg:"), done.stdout
