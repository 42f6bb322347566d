"""Checking and converting the series handed to the library."""

from __future__ import annotations

from typing import Any, Sequence, Union

import numpy as np
import numpy.typing as npt

SeriesLike = Union[npt.ArrayLike, Sequence[float]]

# The library counts bars in a signed 32-bit integer.
MAX_BARS = 2**31 - 1


def check_series(name: str, values: Any) -> np.ndarray:
    """`values` as a NumPy array after the checks that need no conversion:
    one dimension, a real numeric type (no bool, complex, strings or objects)
    and a length that the library can count.

    Raises TypeError or ValueError naming the argument."""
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
