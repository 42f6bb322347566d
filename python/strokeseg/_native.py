"""The analysis library beside the plug-in: the lists of endpoints and
extremes, the stream and the as-of history, through its C API
(strokeseg/analysis.h).

It is loaded from STROKESEG_ANALYSIS_LIBRARY when that is set; otherwise from
next to the plug-in library named by STROKESEG_LIBRARY, then from next to
this file. Calls through ctypes release the GIL while the library works.
"""

from __future__ import annotations

import ctypes
import os
from pathlib import Path
from typing import List

from ._library import library_file_name as plugin_file_name
from ._library import load_first

OK, NO_MEMORY, BAD_ARGUMENT, NO_BAR = 0, 1, 2, 3
STROKE, SEGMENT = 0, 1
ADDED, MOVED, DROPPED = 1, 2, 3

_Float = ctypes.POINTER(ctypes.c_float)


class PointRecord(ctypes.Structure):
    _fields_ = [("bar", ctypes.c_int32), ("kind", ctypes.c_int32), ("value", ctypes.c_float),
                ("provisional", ctypes.c_int32)]


class ChangeRecord(ctypes.Structure):
    _fields_ = [("level", ctypes.c_int32), ("action", ctypes.c_int32), ("kind", ctypes.c_int32),
                ("bar", ctypes.c_int32), ("value", ctypes.c_float), ("fromBar", ctypes.c_int32),
                ("fromValue", ctypes.c_float)]


class RowRecord(ctypes.Structure):
    _fields_ = [("level", ctypes.c_int32), ("kind", ctypes.c_int32), ("bar", ctypes.c_int32),
                ("value", ctypes.c_float), ("appearedAt", ctypes.c_int32),
                ("disappearedAt", ctypes.c_int32)]


def library_file_name() -> str:
    """The analysis library's file name on this platform."""
    return plugin_file_name("strokeseg_analysis")


def candidate_paths() -> List[Path]:
    override = os.environ.get("STROKESEG_ANALYSIS_LIBRARY")
    if override:
        return [Path(override)]
    paths = []
    plugin = os.environ.get("STROKESEG_LIBRARY")
    if plugin:
        paths.append(Path(plugin).resolve().parent / library_file_name())
    paths.append(Path(__file__).resolve().parent / library_file_name())
    return paths


PROTOTYPES = {
    "strokeseg_analyze": (ctypes.c_int, [ctypes.c_int32, _Float, _Float, _Float, _Float, _Float,
                                         ctypes.POINTER(ctypes.c_void_p)]),
    "strokeseg_segment_extremes": (ctypes.c_int, [ctypes.c_int32, _Float, _Float,
                                                  ctypes.POINTER(ctypes.c_void_p)]),
    "strokeseg_lists_count": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_lists_points": (ctypes.POINTER(PointRecord), [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_lists_free": (None, [ctypes.c_void_p]),
    "strokeseg_stream_new": (ctypes.c_void_p, []),
    "strokeseg_stream_free": (None, [ctypes.c_void_p]),
    "strokeseg_stream_append": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_float, ctypes.c_float,
                                               ctypes.c_float]),
    "strokeseg_stream_append_bars": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_int32, _Float,
                                                    _Float, _Float,
                                                    ctypes.POINTER(ctypes.c_int32)]),
    "strokeseg_stream_update_last": (ctypes.c_int, [ctypes.c_void_p, ctypes.c_float,
                                                    ctypes.c_float, ctypes.c_float]),
    "strokeseg_stream_bars": (ctypes.c_int32, [ctypes.c_void_p]),
    "strokeseg_stream_count": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_stream_points": (ctypes.POINTER(PointRecord), [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_stream_change_count": (ctypes.c_int32, [ctypes.c_void_p]),
    "strokeseg_stream_changes": (ctypes.POINTER(ChangeRecord), [ctypes.c_void_p]),
    "strokeseg_stream_line_range": (None, [ctypes.c_void_p, ctypes.POINTER(ctypes.c_int32),
                                           ctypes.POINTER(ctypes.c_int32)]),
    "strokeseg_stream_series": (ctypes.c_int, [ctypes.c_void_p, _Float, _Float]),
    "strokeseg_history_build": (ctypes.c_int, [ctypes.c_int32, _Float, _Float, _Float,
                                               ctypes.POINTER(ctypes.c_void_p)]),
    "strokeseg_history_count": (ctypes.c_int32, [ctypes.c_void_p]),
    "strokeseg_history_rows": (ctypes.POINTER(RowRecord), [ctypes.c_void_p]),
    "strokeseg_history_free": (None, [ctypes.c_void_p]),
    "strokeseg_lists_zone_count": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_lists_zones": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_stream_zone_count": (ctypes.c_int32, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_stream_zones": (ctypes.c_void_p, [ctypes.c_void_p, ctypes.c_int32]),
    "strokeseg_zone_history_build": (ctypes.c_int, [ctypes.c_int32, _Float, _Float, _Float,
                                                    ctypes.POINTER(ctypes.c_void_p)]),
    "strokeseg_zone_history_count": (ctypes.c_int32, [ctypes.c_void_p]),
    "strokeseg_zone_history_rows": (ctypes.c_void_p, [ctypes.c_void_p]),
    "strokeseg_zone_history_free": (None, [ctypes.c_void_p]),
}


def _open(path: Path):
    library = ctypes.CDLL(str(path.resolve()))
    for name, (result, arguments) in PROTOTYPES.items():
        try:
            function = getattr(library, name)
        except AttributeError:
            raise OSError(f"{path}: no export {name}") from None
        function.restype = result
        function.argtypes = arguments
    library.path = path
    return library


def load():
    """The analysis library with its functions typed. Raises ImportError
    naming every path tried and why each failed."""
    return load_first(candidate_paths(), _open, "strokeseg analysis library",
                      "STROKESEG_ANALYSIS_LIBRARY", library_file_name())


def check(result: int) -> None:
    """Raises for a result other than OK."""
    if result == NO_MEMORY:
        raise MemoryError("strokeseg: the analysis library could not get memory")
    if result == NO_BAR:
        raise ValueError("strokeseg: the stream has no bar to update; append one first")
    if result != OK:
        raise ValueError(f"strokeseg: the analysis library refused the call (result {result})")


def pointer(array):
    return None if array is None else array.ctypes.data_as(_Float)


native = load()
