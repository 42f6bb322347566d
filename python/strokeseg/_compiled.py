"""The compiled extension, strokeseg._extension, which takes the per-call
work of the hot paths off ctypes: the batch functions on NumPy arrays and a
Stream's calls for every bar. It calls the functions of the libraries that
ctypes loaded, through their addresses, and makes its results of the
package's own objects, so that both paths give the same bits, objects and
errors.

STROKESEG_EXTENSION names the extension's file to load (and import fails
when it cannot be loaded); "off" keeps the package on ctypes alone. Unset,
the package takes the extension next to this file when there is one built
for this Python, and ctypes alone otherwise.
"""

from __future__ import annotations

import importlib.machinery
import importlib.util
import os
from pathlib import Path
from typing import Optional

_NAME = "strokeseg._extension"


def _load_file(path: str):
    try:
        loader = importlib.machinery.ExtensionFileLoader(_NAME, path)
        found = importlib.util.spec_from_file_location(_NAME, path, loader=loader)
        module = importlib.util.module_from_spec(found)
        loader.exec_module(module)
    except (ImportError, OSError) as error:
        raise ImportError(f"strokeseg: cannot load the compiled extension {path} ({error}); "
                          f"set STROKESEG_EXTENSION=off to run without it") from None
    return module


def _load():
    setting = os.environ.get("STROKESEG_EXTENSION")
    if setting == "off":
        return None
    if setting:
        return _load_file(setting)
    try:
        from . import _extension
    except ImportError:
        return None
    return _extension


extension = _load()


def extension_path() -> Optional[str]:
    """The path of the compiled extension in use, None when the package
    runs on ctypes alone."""
    return None if extension is None else str(Path(extension.__file__).resolve())


def bind_extension() -> None:
    """Hands the extension the addresses of the library functions that the
    package loaded and the objects that its results are made of."""
    if extension is None:
        return
    import ctypes

    import numpy as np

    from . import _analysis, _native, _series, _stream
    from ._library import CALC_SEGMENTS, CALC_STROKES

    addresses = {name: ctypes.cast(getattr(_native.native, name), ctypes.c_void_p).value
                 for name in _native.PROTOTYPES}
    addresses["CalcStrokes"] = _analysis.plugin_library().address(CALC_STROKES)
    addresses["CalcSegments"] = _analysis.plugin_library().address(CALC_SEGMENTS)
    extension.bind(addresses, {
        "Analysis": _analysis.Analysis, "point_dtype": _analysis.POINT_RECORD,
        "recarray": np.recarray, "check": _native.check, "refused": _analysis.refused,
        "float32_bits": _series.float32_bits, "Change": _stream.Change,
        "Changes": _stream.Changes,
        "kinds": {"TOP": _analysis.Kind.TOP, "BOTTOM": _analysis.Kind.BOTTOM},
        "actions": _stream.ACTIONS,
    })
