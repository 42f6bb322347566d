"""Checking and converting the series handed to the library."""

from __future__ import annotations

import warnings
from typing import Any, Sequence, Union

import numpy as np
import numpy.typing as npt

SeriesLike = Union[npt.ArrayLike, Sequence[float]]

# The library counts bars in a signed 32-bit integer.
MAX_BARS = 2**31 - 1


def _without_mask(name: str, values: Any) -> Any:
    """Masked arrays and pandas' nullable numbers (Float64, Int64) as float64
    arrays in which a missing value is NaN; anything else as it is."""
    if isinstance(values, np.ma.MaskedArray):
        if values.dtype.kind not in "iuf":
            raise TypeError(f"{name}: expected real numbers, got values of type {values.dtype}")
        return np.ma.filled(values.astype(np.float64), np.nan)
    dtype = getattr(values, "dtype", None)
    if dtype is not None and not isinstance(dtype, np.dtype) and hasattr(values, "to_numpy"):
        if getattr(dtype, "kind", "O") not in "iuf":
            raise TypeError(f"{name}: expected real numbers, got values of type {dtype}")
        return values.to_numpy(dtype=np.float64, na_value=np.nan)
    return values


def check_series(name: str, values: Any) -> np.ndarray:
    """`values` as a NumPy array after the checks that need no conversion:
    one dimension, a real numeric type (no bool, complex, strings or objects)
    and a length that the library can count. A masked array or a pandas
    series of nullable numbers becomes float64 with NaN where a value is
    missing.

    Raises TypeError or ValueError naming the argument."""
    values = _without_mask(name, values)
    try:
        array = np.asarray(values)
    except (TypeError, ValueError) as error:  # ragged nesting, for instance
        raise ValueError(f"{name}: not a one-dimensional series of numbers ({error})") from None
    if array.dtype.kind not in "iuf":
        raise TypeError(f"{name}: expected real numbers, got values of type {array.dtype}")
    if array.ndim != 1:
        raise ValueError(f"{name}: expected a one-dimensional series, got shape {array.shape}")
    if len(array) > MAX_BARS:
        raise ValueError(f"{name}: {len(array)} bars, more than the library can take ({MAX_BARS})")
    return array


def check_same_length(**series: np.ndarray) -> int:
    """The common length of the named series; ValueError when they differ."""
    lengths = {name: len(array) for name, array in series.items()}
    if len(set(lengths.values())) > 1:
        described = ", ".join(f"{name} has {length}" for name, length in lengths.items())
        raise ValueError(f"series of different lengths: {described}")
    return next(iter(lengths.values()))


def as_float32(array: np.ndarray) -> np.ndarray:
    """A C-contiguous native float32 array with the values of `array`; the
    array itself when it is one already."""
    return np.ascontiguousarray(array, dtype=np.float32)


def warn_of_nan(**series: np.ndarray) -> None:
    """A RuntimeWarning for each price series that holds NaN: the library
    takes NaN as it is, and a bar whose high or low is NaN is never an
    endpoint and can keep its neighbours from being ones."""
    for name, array in series.items():
        # min is NaN when any value is, and needs no memory of its own.
        if array.dtype.kind == "f" and len(array) and np.isnan(np.min(array)):
            missing = int(np.count_nonzero(np.isnan(array)))
            if missing:
                first = int(np.argmax(np.isnan(array)))
                warnings.warn(
                    f"{name} has {missing} NaN values (the first at bar {first}): such a bar "
                    f"is never an endpoint and can hide neighbouring ones; drop or fill "
                    f"them first",
                    RuntimeWarning,
                    stacklevel=4,
                )
