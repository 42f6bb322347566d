"""Calls from several threads at once give the single-threaded results, also
on one shared stream."""

import threading
from concurrent.futures import ThreadPoolExecutor

import numpy as np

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


def test_threads_sharing_a_stream_lose_no_bar():
    # The library works with the GIL released: unlocked, concurrent appends
    # lost bars and counted others twice.
    live = strokeseg.Stream()

    def feed(seed):
        rng = np.random.default_rng(seed)
        for value in rng.normal(100, 5, 4000).astype(np.float32):
            live.append(value + 1, value - 1, value)
            live.update_last(value + 2, value - 1, value)
            live.changes()
        return len(live)

    with ThreadPoolExecutor(max_workers=6) as pool:
        seen = list(pool.map(feed, range(6)))
    assert len(live) == 6 * 4000
    assert max(seen) == len(live)
    marks = live.strokes()
    assert len(marks) == len(live) and len(live.segments()) == len(live)


def test_readers_beside_a_writer_see_whole_results():
    entry = REFERENCE["files"][0]
    high, low, close = (as_series(entry[k]) for k in ("high", "low", "close"))
    live = strokeseg.Stream()
    done = threading.Event()

    def read(_):
        wrong = reads = 0
        while not done.is_set() or reads == 0:
            marks = live.strokes()
            if len(marks):
                expected = strokeseg.strokes(high[: len(marks)], low[: len(marks)],
                                             close[: len(marks)])
                wrong += not np.array_equal(marks.view(np.uint32), expected.view(np.uint32))
            wrong += any(p.bar >= len(live) for p in live.stroke_points())
            live.changes()
            reads += 1
        return wrong

    with ThreadPoolExecutor(max_workers=5) as pool:
        readers = [pool.submit(read, r) for r in range(4)]
        for j in range(len(high)):
            live.append(high[j], low[j], close[j])
        done.set()
        assert [r.result() for r in readers] == [0] * 4
    assert same_bits(live.strokes(), entry["strokes"])
    assert same_bits(live.segments(), entry["segments"])
