"""Checking and converting the series handed to the library."""

from __future__ import annotations

import ctypes
import warnings
from typing import Any, Sequence, Union

import numpy as np
import numpy.typing as npt

SeriesLike = Union[npt.ArrayLike, Sequence[float]]

# The library counts bars in a signed 32-bit integer.
MAX_BARS = 2**31 - 1


def _filled_type(dtype: Any) -> np.dtype:
    """The type of a series with NaN for its missing values: a float type
    stays (a conversion would quiet a signalling NaN), integers become
    float64."""
    dtype = np.dtype(dtype)
    return dtype if dtype.kind == "f" else np.dtype(np.float64)


def _without_mask(name: str, values: Any) -> Any:
    """Masked arrays and pandas' nullable numbers (Float32, Float64, Int64)
    as arrays in which a missing value is NaN, of their own float type (of
    float64 for integers); anything else as it is."""
    if isinstance(values, np.ma.MaskedArray):
        if values.dtype.kind not in "iuf":
            raise TypeError(f"{name}: expected real numbers, got values of type {values.dtype}")
        return np.ma.filled(values.astype(_filled_type(values.dtype), copy=False), np.nan)
    dtype = getattr(values, "dtype", None)
    if dtype is not None and not isinstance(dtype, np.dtype) and hasattr(values, "to_numpy"):
        if getattr(dtype, "kind", "O") not in "iuf":
            raise TypeError(f"{name}: expected real numbers, got values of type {dtype}")
        target = _filled_type(getattr(dtype, "numpy_dtype", np.float64))
        return values.to_numpy(dtype=target, na_value=np.nan)
    return values


def float_argument(value: Any) -> Any:
    """A price for a float argument of the library: a NumPy float32 (a
    scalar or an array of no dimension) as a ctypes float of its own bits,
    since ctypes would take it through a Python float, and a signalling NaN
    would come out quiet; anything else as it is, for ctypes to convert."""
    if type(value) is float:
        return value
    if isinstance(value, (np.float32, np.ndarray)) and value.dtype == np.float32 and value.ndim == 0:
        return ctypes.c_float.from_buffer_copy(value.tobytes())
    return value


def float32_bits(value: Any) -> int:
    """The bits of the float32 that `value` becomes as a float argument of
    the library, as an unsigned integer."""
    converted = float_argument(value)
    if not isinstance(converted, ctypes.c_float):
        converted = ctypes.c_float(converted)
    return ctypes.c_uint32.from_buffer_copy(converted).value


def check_series(name: str, values: Any) -> np.ndarray:
    """`values` as a NumPy array after the checks that need no conversion:
    one dimension, a real numeric type (no bool, complex, strings or objects)
    and a length that the library can count. A masked array or a pandas
    series of nullable numbers becomes an array of its float type (float64
    for integers) with NaN where a value is missing.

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
