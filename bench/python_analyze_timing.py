"""strokeseg.analyze against the two plug-in calls on the same bars, from
Python: a trending random walk of 10^6 bars by default.

    STROKESEG_LIBRARY=build/src/libstrokeseg.so \\
    STROKESEG_ANALYSIS_LIBRARY=build/analysis/libstrokeseg_analysis.so \\
    PYTHONPATH=python /usr/bin/python3 bench/python_analyze_timing.py [BARS]

Prints the best of seven runs of each and their ratio.
"""

import sys
import time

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


def main():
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
