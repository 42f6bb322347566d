"""Checks a program's output, lines of "bar stroke-mark segment-line", against
the C++ results for one sample price file, to the bit.

    compare_output.py REFERENCE.json FILE_NAME OUTPUT.txt
"""

import json
import sys

import numpy as np


def main(reference_path: str, file_name: str, output_path: str) -> int:
    with open(reference_path) as reference_file:
        files = {f["name"]: f for f in json.load(reference_file)["files"]}
    expected = files[file_name]
    with open(output_path) as output_file:
        rows = [line.split() for line in output_file if line.strip()]
    bars = [int(row[0]) for row in rows]
    # Nine significant digits tell any two floats apart.
    actual = {
        "strokes": np.array([float(row[1]) for row in rows], np.float32).view(np.uint32),
        "segments": np.array([float(row[2]) for row in rows], np.float32).view(np.uint32),
    }
    if bars != list(range(len(expected["strokes"]))):
        print(f"{output_path}: expected bars 0 to {len(expected['strokes']) - 1}")
        return 1
    for series in ("strokes", "segments"):
        differ = np.flatnonzero(actual[series] != np.array(expected[series], np.uint32))
        if len(differ):
            print(f"{output_path}: {series} differ from the C++ results at bars {differ[:10].tolist()}")
            return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:]))
