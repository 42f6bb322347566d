"""strokeseg.analyze against the two plug-in calls on the same bars, from
Python: a trending random walk of 10^6 bars by default.

    STROKESEG_LIBRARY=build/src/libstrokeseg.so \\
    STROKESEG_ANALYSIS_LIBRARY=build/analysis/libstrokeseg_analysis.so \\
    PYTHONPATH=python /usr/bin/python3 bench/python_analyze_timing.py [BARS]

Prints the best of seven runs of each and their ratio.

    ... bench/python_analyze_timing.py calls

prints instead what a call costs on 1, 10 and 100 bars (float32 arrays):
strokes, segments and analyze in µs a call, beside a bare ctypes call of
function 1 on the same arrays, the baseline, and their ratios to it. With
the compiled extension (STROKESEG_EXTENSION=build/python/extension/_extension*.so)
or on ctypes alone (STROKESEG_EXTENSION=off).
"""

import ctypes
import sys
import time
import timeit

import numpy as np

import strokeseg


def best(call, runs=7):
    times = []
    for _ in range(runs):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return min(times)


def trending_walk(bars):
    """opened, high, low and close of a random walk drifting upwards."""
    rng = np.random.default_rng(20240601)
    close = (100 + np.cumsum(rng.normal(0.02, 1.0, bars))).astype(np.float32)
    reach = np.abs(rng.normal(0, 0.5, bars)).astype(np.float32)
    opened = np.concatenate(([close[0]], close[:-1]))
    return opened, np.maximum(opened, close) + reach, np.minimum(opened, close) - reach, close


def per_call(call, calls=20_000):
    """The best of seven runs of `calls` calls, in µs a call."""
    return min(timeit.repeat(call, number=calls, repeat=7)) / calls * 1e6


def calls():
    # (getattr: the same script times a package from before the extension)
    print(f"extension: {getattr(strokeseg, 'extension_path', lambda: None)()}")
    strokes_function = strokeseg._analysis._library._functions[1]
    floats = ctypes.POINTER(ctypes.c_float)
    for bars in (1, 10, 100):
        _, high, low, close = trending_walk(bars)
        marks = strokeseg.strokes(high, low, close)
        out = np.empty(bars, np.float32)
        pointers = [a.ctypes.data_as(floats) for a in (out, high, low, close)]
        bare = per_call(lambda: strokes_function(bars, *pointers))
        print(f"{bars:3d} bars: bare ctypes call {bare:6.2f} µs")
        for name, call in (("strokes", lambda: strokeseg.strokes(high, low, close)),
                           ("segments", lambda: strokeseg.segments(marks)),
                           ("analyze", lambda: strokeseg.analyze(high, low, close))):
            cost = per_call(call)
            print(f"          {name:8s} {cost:6.2f} µs  {cost / bare:5.2f} x")


def main():
    if sys.argv[1:] == ["calls"]:
        calls()
        return
    bars = int(sys.argv[1]) if len(sys.argv) > 1 else 1_000_000
    _, high, low, close = trending_walk(bars)

    plugin = best(lambda: strokeseg.segments(strokeseg.strokes(high, low, close)))
    analyze = best(lambda: strokeseg.analyze(high, low, close))
    history = best(lambda: strokeseg.history(high, low, close), runs=3)
    result = strokeseg.analyze(high, low, close)
    print(f"{bars} bars, {len(result.stroke_points)} stroke endpoints, "
          f"{len(result.segment_points)} segment extremes")
    print(f"strokes + segments: {plugin * 1e3:8.1f} ms")
    print(f"analyze:            {analyze * 1e3:8.1f} ms  {analyze / plugin:5.2f} x")
    print(f"history:            {history * 1e3:8.1f} ms  {history / plugin:5.2f} x")


if __name__ == "__main__":
    main()
