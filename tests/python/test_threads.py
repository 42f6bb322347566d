"""Calls from several threads at once give the single-threaded results."""

from concurrent.futures import ThreadPoolExecutor

import strokeseg
from conftest import REFERENCE, as_series, same_bits


def test_concurrent_calls_match_the_reference():
    files = REFERENCE["files"]
    inputs = [tuple(as_series(f[k]) for k in ("high", "low", "close")) for f in files]

    def run(task):
        index = task % len(files)
        result = strokeseg.analyze(*inputs[index])
        return (same_bits(result.strokes, files[index]["strokes"])
                and same_bits(result.segments, files[index]["segments"]))

    with ThreadPoolExecutor(max_workers=8) as pool:
        outcomes = list(pool.map(run, range(400)))
    assert all(outcomes)
