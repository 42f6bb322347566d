"""The as-of history of a series: when each stroke endpoint and segment
extreme was known, for backtests that use nothing from the future."""

from __future__ import annotations

import ctypes
from typing import Optional

import numpy as np

from ._analysis import _price_series
from ._native import check, native, pointer
from ._series import SeriesLike

HISTORY_DTYPE = np.dtype([("level", "U7"), ("kind", "U6"), ("bar", np.int32), ("value", np.float32),
                          ("appeared_at", np.int32), ("disappeared_at", np.int32)])


def history(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None):
    """One row per stretch of consecutive bars t whose results hold the same
    stroke endpoint or segment extreme; the result at t is what the two
    plug-in functions give on bars 0..t. An item that is dropped and comes
    back later gets a second row.

    Columns: level ("stroke" or "segment"), kind ("top" or "bottom"), bar,
    value, appeared_at (the first t whose result holds it) and
    disappeared_at (the first later t whose result does not, -1 when the
    result on the whole series still holds it). The result at t holds exactly
    the rows with appeared_at <= t and (disappeared_at > t or
    disappeared_at == -1). Rows come in the order they appeared.

    Returns a pandas DataFrame, or a NumPy record array without pandas. One
    linear pass that releases the GIL. Takes the arguments of `strokes`,
    raises its errors, and MemoryError when the library cannot get memory.
    """
    high32, low32, third32 = _price_series(high, low, third)
    handle = ctypes.c_void_p()
    check(native.strokeseg_history_build(len(high32), pointer(high32), pointer(low32),
                                         pointer(third32), ctypes.byref(handle)))
    try:
        count = native.strokeseg_history_count(handle)
        rows = np.empty(count, HISTORY_DTYPE).view(np.recarray)
        if count:
            raw = np.ctypeslib.as_array(native.strokeseg_history_rows(handle), shape=(count,))
            rows.level = np.where(raw["level"] == 0, "stroke", "segment")
            rows.kind = np.where(raw["kind"] == 1, "top", "bottom")
            rows.bar = raw["bar"]
            rows.value = raw["value"]
            rows.appeared_at = raw["appearedAt"]
            rows.disappeared_at = raw["disappearedAt"]
    finally:
        native.strokeseg_history_free(handle)
    try:
        import pandas as pd
    except ImportError:
        return rows
    return pd.DataFrame({
        "level": pd.Categorical(rows.level, categories=["stroke", "segment"]),
        "kind": pd.Categorical(rows.kind, categories=["top", "bottom"]),
        "bar": rows.bar, "value": rows.value,
        "appeared_at": rows.appeared_at, "disappeared_at": rows.disappeared_at,
    })
