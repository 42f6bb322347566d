"""Checks an installed strokeseg Python package: it loads the library copy
installed with it (and with "extension" the compiled extension installed
with it), and its results on the sample price files are the C++ results to
the bit.

    check_installed_python.py REFERENCE.json PREFIX [extension]
"""

import json
import os
import sys

import numpy as np

import strokeseg


def series(bits):
    return np.array(bits, np.uint32).view(np.float32)


def main(reference_path: str, prefix: str, *expected: str) -> int:
    package = os.path.realpath(os.path.dirname(strokeseg.__file__))
    libraries = [strokeseg.library_path(), strokeseg.analysis_library_path()]
    if "extension" in expected:
        if strokeseg.extension_path() is None:
            print(f"the package in {package} runs without its compiled extension")
            return 1
        libraries.append(strokeseg.extension_path())
    for library in libraries:
        library = os.path.realpath(library)
        if os.path.dirname(library) != package or not package.startswith(os.path.realpath(prefix)):
            print(f"the package in {package} loaded {library}, not its own copy")
            return 1
    with open(reference_path) as reference_file:
        files = json.load(reference_file)["files"]
    for f in files:
        marks = strokeseg.strokes(series(f["high"]), series(f["low"]), series(f["close"]))
        line = strokeseg.segments(marks)
        result = strokeseg.analyze(series(f["high"]), series(f["low"]), series(f["close"]))
        for name, actual in (("strokes", marks), ("segments", line), ("strokes", result.strokes),
                             ("segments", result.segments)):
            if not np.array_equal(actual.view(np.uint32), np.array(f[name], np.uint32)):
                print(f"{f['name']}: {name} differ from the C++ results")
                return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
