"""Pivot zones: the price bands where three or more consecutive strokes (or
segments) overlap, as tables."""

from __future__ import annotations

import ctypes
from typing import Optional

import numpy as np

from ._analysis import price_series
from ._native import SEGMENT, STROKE, check, native, pointer
from ._series import SeriesLike

_LEVELS = ["stroke", "segment"]
_BREAKOUTS = np.array([None, "up", "down"], dtype=object)
_ZONE_FIELDS = [("level", np.int32), ("firstBar", np.int32), ("lastBar", np.int32),
                ("zg", np.float32), ("zd", np.float32), ("gg", np.float32), ("dd", np.float32),
                ("strokes", np.int32), ("ended", np.int32), ("breakout", np.int32),
                ("provisional", np.int32)]
_RAW_ZONE = np.dtype(_ZONE_FIELDS)
_RAW_ROW = np.dtype([("zone", _RAW_ZONE), ("appearedAt", np.int32), ("disappearedAt", np.int32)])
_COLUMNS = [("level", object), ("first_bar", np.int32), ("last_bar", np.int32),
            ("zg", np.float32), ("zd", np.float32), ("gg", np.float32), ("dd", np.float32),
            ("strokes", np.int32), ("ended", bool), ("breakout", object)]


def _raw(records, count: int, dtype: np.dtype) -> np.ndarray:
    if not count:
        return np.zeros(0, dtype)
    return np.frombuffer(ctypes.string_at(records, count * dtype.itemsize), dtype).copy()


def _table(zones: np.ndarray, last: dict):
    """The table of raw zones, ordered by level (stroke first), then
    first_bar; `last` holds the columns after breakout."""
    order = np.lexsort((zones["firstBar"], zones["level"]))
    zones = zones[order]
    last = {name: column[order] for name, column in last.items()}
    columns = {
        "first_bar": zones["firstBar"], "last_bar": zones["lastBar"],
        "zg": zones["zg"], "zd": zones["zd"], "gg": zones["gg"], "dd": zones["dd"],
        "strokes": zones["strokes"], "ended": zones["ended"] != 0,
        "breakout": _BREAKOUTS[zones["breakout"]],
    }
    try:
        import pandas as pd
    except ImportError:
        dtype = _COLUMNS + [(name, column.dtype) for name, column in last.items()]
        rows = np.empty(len(zones), dtype).view(np.recarray)
        rows["level"] = np.array(_LEVELS, dtype=object)[zones["level"]]
        for name, column in {**columns, **last}.items():
            rows[name] = column
        return rows
    return pd.DataFrame({"level": pd.Categorical.from_codes(zones["level"], categories=_LEVELS),
                         **columns, **last})


def zone_table(zones: np.ndarray):
    """The zones of a result as a table, provisional last."""
    return _table(zones, {"provisional": zones["provisional"] != 0})


def stream_zones(handle) -> np.ndarray:
    """The raw zones of both levels of a stream (its lock held)."""
    return np.concatenate([
        _raw(native.strokeseg_stream_zones(handle, level),
             native.strokeseg_stream_zone_count(handle, level), _RAW_ZONE)
        for level in (STROKE, SEGMENT)
    ])


def zones(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None):
    """The pivot zones of the stroke endpoints and of the segment extremes of
    the bars: where three or more consecutive strokes overlap.

    A zone forms on three consecutive strokes whose ranges share a band of
    positive width, zd (the highest of their lows) below zg (the lowest of
    their highs); each following stroke that meets the band extends it; the
    first that does not ends it, leaving "up" when its low is zg or above,
    "down" otherwise, and the search for the next zone starts at that stroke.

    Columns: level ("stroke" or "segment"), first_bar, last_bar (of the last
    point of its last stroke), zg, zd, gg and dd (the highest high and lowest
    low of its strokes), strokes (3 or more), ended, breakout ("up", "down",
    or None while open) and provisional (bars still to come could change it).
    Ordered by level, stroke first, then first_bar.

    Returns a pandas DataFrame, or a NumPy record array without pandas.
    Takes the arguments of `strokes` and raises its errors, and MemoryError
    when the library cannot get memory."""
    high32, low32, third32 = price_series(high, low, third)
    lists = ctypes.c_void_p()
    check(native.strokeseg_analyze(len(high32), pointer(high32), pointer(low32),
                                   pointer(third32), None, None, ctypes.byref(lists)))
    try:
        raw = np.concatenate([
            _raw(native.strokeseg_lists_zones(lists, level),
                 native.strokeseg_lists_zone_count(lists, level), _RAW_ZONE)
            for level in (STROKE, SEGMENT)
        ])
    finally:
        native.strokeseg_lists_free(lists)
    return zone_table(raw)


def zone_history(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None):
    """One row per stretch of consecutive bars t whose results hold a zone
    with the same fields (see `zones`); the result at t is what the two
    plug-in functions give on bars 0..t. The zones of the result at t are
    exactly the rows with appeared_at <= t and (disappeared_at > t or
    disappeared_at == -1).

    Columns: those of `zones` with appeared_at and disappeared_at in place
    of provisional. Ordered by level, stroke first, then first_bar (then
    appeared_at). One linear pass that releases the GIL; a table in the form
    `zones` gives."""
    high32, low32, third32 = price_series(high, low, third)
    handle = ctypes.c_void_p()
    check(native.strokeseg_zone_history_build(len(high32), pointer(high32), pointer(low32),
                                              pointer(third32), ctypes.byref(handle)))
    try:
        raw = _raw(native.strokeseg_zone_history_rows(handle),
                   native.strokeseg_zone_history_count(handle), _RAW_ROW)
    finally:
        native.strokeseg_zone_history_free(handle)
    # The C rows come by appeared_at: a stable sort keeps that order within
    # a zone's first bar.
    order = np.lexsort((raw["zone"]["firstBar"], raw["zone"]["level"]))
    raw = raw[order]
    return _table(raw["zone"], {"appeared_at": raw["appearedAt"],
                                "disappeared_at": raw["disappearedAt"]})
