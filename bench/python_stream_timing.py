"""What the lock of strokeseg.Stream costs a call: a live feed (append the
forming bar, ask the bars, update it, ask again) through the Stream's
methods, and in the same run the lock alone (a with block on a
threading.Lock, less the empty loop), on a trending random walk of 10^5
bars by default.

    STROKESEG_LIBRARY=build/src/libstrokeseg.so \\
    STROKESEG_ANALYSIS_LIBRARY=build/analysis/libstrokeseg_analysis.so \\
    PYTHONPATH=python /usr/bin/python3 bench/python_stream_timing.py [BARS]

Prints the best of seven runs of each in ns a call and their ratio, and
what a bar costs with a read of its changes after it (append, then
changes()), in ns a bar, against a bare ctypes call of strokeseg_stream_bars
on the same stream (the baseline, the least a call into the library costs).
"""

import sys
import threading

import strokeseg
from python_analyze_timing import best, trending_walk


def feed(opened, high, low, close):
    live = strokeseg.Stream()
    for o, h, l, c in zip(opened, high, low, close):
        live.append(max(o, c), min(o, c), c)
        len(live)
        live.update_last(h, l, c)
        len(live)


def feed_with_changes(high, low, close):
    live = strokeseg.Stream()
    for h, l, c in zip(high, low, close):
        live.append(h, l, c)
        live.changes()


def bare_calls(calls):
    live = strokeseg.Stream()
    bars = strokeseg._native.native.strokeseg_stream_bars
    handle = live._handle
    for _ in range(calls):
        bars(handle)


def locked(calls):
    lock = threading.Lock()
    for _ in range(calls):
        with lock:
            pass


def empty(calls):
    for _ in range(calls):
        pass


def main():
    bars = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    opened, high, low, close = (series.tolist() for series in trending_walk(bars))

    calls = 4 * bars
    call = best(lambda: feed(opened, high, low, close)) / calls
    lock = (best(lambda: locked(calls)) - best(lambda: empty(calls))) / calls
    print(f"{bars} bars, {calls} calls")
    print(f"a Stream call: {call * 1e9:7.1f} ns")
    print(f"its lock:      {lock * 1e9:7.1f} ns  {lock / call:5.2f} x a call")
    read = best(lambda: feed_with_changes(high, low, close)) / bars
    bare = best(lambda: bare_calls(bars)) / bars
    print(f"append + changes() a bar: {read * 1e9:7.1f} ns  {read / bare:5.2f} x "
          f"a bare ctypes call ({bare * 1e9:.1f} ns)")
    print(f"extension: {getattr(strokeseg, 'extension_path', lambda: None)()}")


if __name__ == "__main__":
    main()
