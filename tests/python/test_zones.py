"""Pivot zones from Python: the rule written plainly here, held against the
batch tables; the stream's and the history's zones against the batch on
prefixes; the table without pandas."""

import numpy as np
import pandas as pd
import pytest

import strokeseg
from conftest import REFERENCE, as_series

SERIES = REFERENCE["files"] + REFERENCE["walks"][:3]
COLUMNS = ["level", "first_bar", "last_bar", "zg", "zd", "gg", "dd", "strokes", "ended",
           "breakout"]


def prices(entry):
    return tuple(as_series(entry[k]) for k in ("high", "low", "close"))


def reference_zones(points, level):
    """One zone at a time over points (bar, value, provisional)."""
    zones, n = [], len(points)
    strokes = [(min(a[1], b[1]), max(a[1], b[1])) if not (np.isnan(a[1]) or np.isnan(b[1]))
               else None for a, b in zip(points, points[1:])]
    i = 0
    while i + 2 < len(strokes):
        three = strokes[i:i + 3]
        if None in three or not min(h for _, h in three) > max(l for l, _ in three):
            i += 1
            continue
        zg, zd = min(h for _, h in three), max(l for l, _ in three)
        m = i + 2
        while m + 1 < len(strokes) and strokes[m + 1] is not None and \
                strokes[m + 1][0] < zg and strokes[m + 1][1] > zd:
            m += 1
        ended = m + 1 < len(strokes)
        breakout = None
        if ended:
            breakout = "up" if strokes[m + 1] is not None and strokes[m + 1][0] >= zg else "down"
        provisional = not ended or any(p[2] for p in points[i:m + 3])
        zones.append((level, points[i][0], points[m + 1][0], zg, zd,
                      max(h for _, h in strokes[i:m + 1]), min(l for l, _ in strokes[i:m + 1]),
                      m + 1 - i, ended, breakout, provisional))
        if not ended:
            break
        i = m + 1
    return zones


def rows_of(table, columns):
    return [tuple(None if v is None else (v.item() if hasattr(v, "item") else v)
                  for v in row) for row in table[columns].itertuples(index=False)]


@pytest.mark.parametrize("entry", SERIES, ids=[e["name"] for e in SERIES])
def test_zones_follow_the_rule_on_the_lists(entry):
    high, low, close = prices(entry)
    table = strokeseg.zones(high, low, close)
    assert isinstance(table, pd.DataFrame)
    assert list(table.columns) == COLUMNS + ["provisional"]
    result = strokeseg.analyze(high, low, close)
    expected = []
    for level, points in (("stroke", result.stroke_table), ("segment", result.segment_table)):
        listed = [(int(p.bar), np.float32(p.value), bool(p.provisional)) for p in points]
        expected += reference_zones(listed, level)
    assert rows_of(table, COLUMNS + ["provisional"]) == expected
    assert table["zg"].dtype == np.float32


@pytest.mark.parametrize("entry", SERIES[:4], ids=[e["name"] for e in SERIES[:4]])
def test_stream_and_history_hold_the_batch_zones_of_each_prefix(entry):
    high, low, close = prices(entry)
    history = strokeseg.zone_history(high, low, close)
    assert list(history.columns) == COLUMNS + ["appeared_at", "disappeared_at"]
    live = strokeseg.Stream()
    for t in range(len(high)):
        live.append(high[t], low[t], close[t])
        if t % 7 and t != len(high) - 1:
            continue
        batch = rows_of(strokeseg.zones(high[:t + 1], low[:t + 1], close[:t + 1]), COLUMNS)
        assert rows_of(live.zones(), COLUMNS) == batch, t
        held = history[(history.appeared_at <= t) &
                       ((history.disappeared_at > t) | (history.disappeared_at == -1))]
        assert rows_of(held, COLUMNS) == batch, t


def test_zones_without_pandas_are_a_record_array(run_python):
    done = run_python(
        "import sys; sys.modules['pandas'] = None\n"
        "import numpy as np, strokeseg\n"
        "rng = np.random.default_rng(5)\n"
        "close = 100 + np.cumsum(rng.integers(-4, 5, 400)) * 0.25\n"
        "table = strokeseg.zones(close + 0.5, close - 0.5, close)\n"
        "history = strokeseg.zone_history(close + 0.5, close - 0.5, close)\n"
        "print(type(table).__name__, table.dtype.names)\n"
        "print(type(history).__name__, history.dtype.names[-2:])\n"
        "print(len(table) > 0, set(table.level) <= {'stroke', 'segment'},\n"
        "      set(table.breakout) <= {'up', 'down', None})\n"
    )
    assert done.returncode == 0, done.stderr
    names, history, values = done.stdout.splitlines()
    assert names == ("recarray ('level', 'first_bar', 'last_bar', 'zg', 'zd', 'gg', 'dd', "
                     "'strokes', 'ended', 'breakout', 'provisional')")
    assert history == "recarray ('appeared_at', 'disappeared_at')"
    assert values == "True True True"
