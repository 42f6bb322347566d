"""The as-of history of a series: when each stroke endpoint and segment
extreme was known, for backtests that use nothing from the future."""

from __future__ import annotations

import ctypes
from typing import Optional

import numpy as np

from ._analysis import batch_tables, index_labels, index_of, price_series
from ._native import check, native, pointer
from ._series import SeriesLike

_LEVELS = ["stroke", "segment"]
_KIND_NAMES = ["top", "bottom"]
_RAW_DTYPE = np.dtype([("level", np.int32), ("kind", np.int32), ("bar", np.int32),
                       ("value", np.float32), ("appearedAt", np.int32), ("disappearedAt", np.int32)])
HISTORY_DTYPE = np.dtype([("level", "U7"), ("kind", "U6"), ("bar", np.int32), ("value", np.float32),
                          ("appeared_at", np.int32), ("disappeared_at", np.int32),
                          ("provisional", np.bool_)])


def _provisional(raw: np.ndarray, tables) -> np.ndarray:
    """True for the rows still there at the end whose item the lists of the
    whole series hold provisionally."""
    provisional = np.zeros(len(raw), np.bool_)
    for level, table in enumerate(tables):
        live = np.flatnonzero((raw["level"] == level) & (raw["disappearedAt"] == -1))
        if len(live) == 0 or len(table) == 0:
            continue
        at = np.minimum(np.searchsorted(table["bar"], raw["bar"][live]), len(table) - 1)
        found = table["bar"][at] == raw["bar"][live]
        provisional[live] = found & (table["provisional"][at] != 0)
    return provisional


def history(high: SeriesLike, low: SeriesLike, third: Optional[SeriesLike] = None):
    """One row per stretch of consecutive bars t whose results hold the same
    stroke endpoint or segment extreme; the result at t is what the two
    plug-in functions give on bars 0..t. An item that is dropped and comes
    back later gets a second row.

    Columns: level ("stroke" or "segment"), kind ("top" or "bottom"), bar,
    value, appeared_at (the first t whose result holds it),
    disappeared_at (the first later t whose result does not, -1 when the
    result on the whole series still holds it) and provisional (True for a
    row still there at the end whose item bars to come could move or
    remove). The result at t holds exactly the rows with appeared_at <= t and
    (disappeared_at > t or disappeared_at == -1). Rows come in the order they
    appeared.

    When `high` is a pandas Series, the rows carry its index too: the
    columns label, appeared and disappeared hold the labels (dates, say) of
    bar, appeared_at and disappeared_at (missing for -1), each next to its
    bar number. The rows stay numbered 0, 1, ... (several rows may name one
    bar).

    Returns a pandas DataFrame, or a NumPy record array without pandas. One
    linear pass that releases the GIL, and one more for `provisional`. Takes
    the arguments of `strokes`, raises its errors, and MemoryError when the
    library cannot get memory.
    """
    index = index_of(high)
    high32, low32, third32 = price_series(high, low, third)
    handle = ctypes.c_void_p()
    check(native.strokeseg_history_build(len(high32), pointer(high32), pointer(low32),
                                         pointer(third32), ctypes.byref(handle)))
    try:
        count = native.strokeseg_history_count(handle)
        raw = (np.ctypeslib.as_array(native.strokeseg_history_rows(handle), shape=(count,)).copy()
               if count else np.zeros(0, _RAW_DTYPE))
    finally:
        native.strokeseg_history_free(handle)
    provisional = _provisional(raw, batch_tables(high32, low32, third32, None, None))
    levels, kinds = raw["level"], raw["kind"] - 1
    try:
        import pandas as pd
    except ImportError:
        rows = np.empty(count, HISTORY_DTYPE).view(np.recarray)
        rows.level = np.array(_LEVELS)[levels]
        rows.kind = np.array(_KIND_NAMES)[kinds]
        rows.bar, rows.value = raw["bar"], raw["value"]
        rows.appeared_at, rows.disappeared_at = raw["appearedAt"], raw["disappearedAt"]
        rows.provisional = provisional
        return rows
    columns = {
        "level": pd.Categorical.from_codes(levels, categories=_LEVELS),
        "kind": pd.Categorical.from_codes(kinds, categories=_KIND_NAMES),
        "bar": raw["bar"], "value": raw["value"],
        "appeared_at": raw["appearedAt"], "disappeared_at": raw["disappearedAt"],
        "provisional": provisional,
    }
    if index is None:
        return pd.DataFrame(columns)
    frame = pd.DataFrame(columns)
    for after, name, bars in (("bar", "label", raw["bar"]),
                              ("appeared_at", "appeared", raw["appearedAt"]),
                              ("disappeared_at", "disappeared", raw["disappearedAt"])):
        frame.insert(frame.columns.get_loc(after) + 1, name, index_labels(index, bars))
    return frame
