"""Loading the strokeseg library and calling its functions by number.

The library is reached the way the terminal reaches it: RegisterTdxFunc hands
out the function table, and the functions are called through the addresses in
it. Nothing else is looked up in the library.
"""

from __future__ import annotations

import ctypes
import os
import sys
from pathlib import Path
from typing import Dict, List

# The function numbers and the table bound of the C header
# (STROKESEG_CALC_STROKES, STROKESEG_CALC_SEGMENTS, STROKESEG_MAX_TABLE_ENTRIES);
# a test checks that the copies agree.
CALC_STROKES = 1
CALC_SEGMENTS = 2

# A table without an end entry within this many entries is refused rather
# than read without bound.
_MAX_ENTRIES = 1024

_FloatPointer = ctypes.POINTER(ctypes.c_float)

# void CalcFunc(int32_t dataLen, float* out, const float* inA, const float* inB,
# const float* inC), cdecl. A CFUNCTYPE call releases the GIL for its duration.
CalcFunc = ctypes.CFUNCTYPE(
    None, ctypes.c_int32, _FloatPointer, _FloatPointer, _FloatPointer, _FloatPointer
)


class FuncTableEntry(ctypes.Structure):
    """One packed entry of the function table: a 16-bit number, then the address."""

    _pack_ = 1
    _fields_ = [("funcNumber", ctypes.c_uint16), ("funcAddress", ctypes.c_void_p)]


def library_file_name(stem: str = "strokeseg") -> str:
    """The file name of the shared library `stem` on this platform (the
    plug-in library, or strokeseg_analysis)."""
    if sys.platform == "win32":
        return f"{stem}.dll"
    if sys.platform == "darwin":
        return f"lib{stem}.dylib"
    return f"lib{stem}.so"


def candidate_paths() -> List[Path]:
    """The paths tried in order: STROKESEG_LIBRARY alone when it is set,
    otherwise the library next to this package."""
    override = os.environ.get("STROKESEG_LIBRARY")
    if override:
        return [Path(override)]
    return [Path(__file__).resolve().parent / library_file_name()]


def _read_table(path: Path, library: ctypes.CDLL) -> Dict[int, CalcFunc]:
    try:
        register = library.RegisterTdxFunc
    except AttributeError:
        raise OSError(f"{path}: no export RegisterTdxFunc") from None
    register.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    register.restype = ctypes.c_int32
    slot = ctypes.c_void_p(None)
    if register(ctypes.byref(slot)) != 1 or not slot.value:
        raise OSError(f"{path}: RegisterTdxFunc handed out no function table")

    entries = ctypes.cast(slot.value, ctypes.POINTER(FuncTableEntry))
    functions: Dict[int, CalcFunc] = {}
    for i in range(_MAX_ENTRIES):
        number, address = entries[i].funcNumber, entries[i].funcAddress
        if number == 0 and not address:
            return functions
        if number == 0 or not address:
            raise OSError(f"{path}: function table entry {i} is half empty")
        functions.setdefault(number, CalcFunc(address))
    raise OSError(f"{path}: function table has no end entry")


class Library:
    """The loaded library: its handle (kept so that it stays loaded) and the
    calculation functions of its table by number."""

    def __init__(self, path: Path, handle: ctypes.CDLL, functions: Dict[int, CalcFunc]):
        self.path = path
        self._handle = handle
        self._functions = functions

    def call(self, number: int, out, in_a, in_b, in_c) -> None:
        """Calls function `number` on float32 arrays of one length; in_b and
        in_c may be None for a function that does not read them."""

        def pointer(array):
            return None if array is None else array.ctypes.data_as(_FloatPointer)

        self._functions[number](len(out), pointer(out), pointer(in_a), pointer(in_b), pointer(in_c))

    def address(self, number: int) -> int:
        """The address of function `number`."""
        return ctypes.cast(self._functions[number], ctypes.c_void_p).value


def load_first(paths: List[Path], open_library, description: str, variable: str, file_name: str):
    """open_library(path) for the first of the paths that holds a usable
    library; it raises OSError with a message for one that is not. Raises
    ImportError naming every path tried and why each failed."""
    failures = []
    for path in paths:
        if not path.is_file():
            failures.append(f"{path}: no such file")
            continue
        try:
            return open_library(path)
        except OSError as error:
            failures.append(str(error))
    raise ImportError(
        f"strokeseg: cannot load the {description}; tried:\n  "
        + "\n  ".join(failures)
        + f"\nSet {variable} to the path of a built {file_name}"
        + " or install the package with the library next to it."
    )


def _open_plugin(path: Path) -> Library:
    handle = ctypes.CDLL(str(path.resolve()))
    functions = _read_table(path, handle)
    missing = [n for n in (CALC_STROKES, CALC_SEGMENTS) if n not in functions]
    if missing:
        raise OSError(f"{path}: function table lacks function numbers {missing}")
    return Library(path, handle, functions)


def load() -> Library:
    """Loads the library from the first candidate path that holds a usable one.

    Raises ImportError naming every path tried and why each failed."""
    return load_first(candidate_paths(), _open_plugin, "strokeseg library", "STROKESEG_LIBRARY",
                      library_file_name())
