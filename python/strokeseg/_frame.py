"""Strokes and segments of a pandas DataFrame."""

from __future__ import annotations

from typing import TYPE_CHECKING, Dict

from ._analysis import analyze

if TYPE_CHECKING:
    import pandas as pd


def analyze_frame(frame: "pd.DataFrame", *, fill: float = 0.0) -> "pd.DataFrame":
    """The strokes and segments of a DataFrame of bars, oldest row first.

    `frame` needs columns high, low and close (any letter case); close is the
    third series, whose values the first and the last bar of the strokes
    receive. Returns a DataFrame with the same index and two float32 columns,
    strokes and segments (see `strokeseg.strokes` and `strokeseg.segments`;
    `fill=np.nan` puts NaN where they hold 0 for no value).

    Raises ValueError when a column is missing or named twice, and the errors
    of `strokeseg.strokes` for its values.
    """
    import pandas as pd

    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"expected a pandas DataFrame, got {type(frame).__name__}")
    by_name: Dict[str, object] = {}
    for column in frame.columns:
        key = str(column).lower()
        if key in ("high", "low", "close"):
            if key in by_name:
                raise ValueError(f"the frame has more than one {key} column")
            by_name[key] = column
    missing = [key for key in ("high", "low", "close") if key not in by_name]
    if missing:
        raise ValueError(f"the frame lacks the columns {', '.join(missing)}")
    # The columns themselves, so that nullable ones (Float64, Int64) are
    # converted as `strokes` converts them.
    result = analyze(*(frame[by_name[key]] for key in ("high", "low", "close")), fill=fill)
    return pd.DataFrame({"strokes": result.strokes, "segments": result.segments}, index=frame.index)
