"""The compiled extension and the ctypes path give the same bits, objects,
warnings and errors; STROKESEG_EXTENSION chooses between them."""

import textwrap
from pathlib import Path

import pytest

import strokeseg
from strokeseg import _compiled

# Prints what a table of calls gives, bit for bit: run once on each path.
CALLS = textwrap.dedent('''
    import pickle, warnings
    import numpy as np
    import strokeseg

    def show(value):
        if isinstance(value, np.ndarray):
            return (type(value).__name__, str(value.dtype), value.shape, value.tobytes().hex())
        return repr(value)

    def attempt(call):
        try:
            with warnings.catch_warnings(record=True) as caught:
                warnings.simplefilter("always")
                result = call()
            # Where a warning points: at the caller's line, or inside a
            # library (NumPy's own warnings of a conversion).
            print(show(result), [(str(w.message), w.lineno if w.filename == "<string>" else "inside")
                                 for w in caught])
        except Exception as error:
            print(type(error).__name__, error)

    rng = np.random.default_rng(3)
    close = 100 + np.cumsum(rng.normal(0, 1, 300))
    high, low = close + rng.uniform(0, 1, 300), close - rng.uniform(0, 1, 300)
    special = np.array([np.nan, -np.nan, 1e39, -1e39, 1e-46, 3.4028235677973366e38, -0.0,
                        0.1, 2.5e-45, np.inf], np.float64)
    special[1] = np.frombuffer(bytes.fromhex("010000000000f07f"), np.float64)[0]  # signalling
    signalling = np.array([0x7FA00001], np.uint32).view(np.float32)
    for convert in (np.float64, np.float32, np.float16, np.int64, np.uint8, ">f4"):
        h, l, c = (np.asarray(s).astype(convert) for s in (high, low, close))
        attempt(lambda: strokeseg.strokes(h, l, c))
        attempt(lambda: strokeseg.strokes(h[::3], l[::3]))
        attempt(lambda: strokeseg.segments(strokeseg.strokes(h, l, c)))
        result = strokeseg.analyze(h, l, c)
        for part in (result.strokes, result.segments, result.stroke_table, result.segment_table,
                     result.index, result):
            print(show(part))
    for value in special:
        third = np.full(5, value)
        attempt(lambda: strokeseg.strokes(high[:5], low[:5], third))
        attempt(lambda: strokeseg.strokes(high[:5].astype(np.float32), low[:5], third.astype(np.float32)))
    nan_high = high.copy()
    nan_high[7] = np.nan
    for call in (lambda: strokeseg.strokes(nan_high, low, close),
                 lambda: strokeseg.analyze(nan_high.astype(np.float32), low, close),
                 lambda: strokeseg.strokes(high, low[:-1]),
                 lambda: strokeseg.strokes(high, low, close[:3]),
                 lambda: strokeseg.strokes(np.ones((2, 3)), np.ones((2, 3))),
                 lambda: strokeseg.strokes(np.array([True, False]), np.array([1.0, 2.0])),
                 lambda: strokeseg.strokes(np.array([1j, 2j]), np.array([1.0, 2.0])),
                 lambda: strokeseg.segments(np.array(["1", "2"])),
                 lambda: strokeseg.strokes(np.zeros(0), np.zeros(0)),
                 lambda: strokeseg.segments(np.zeros(0, np.float32)),
                 lambda: strokeseg.analyze(np.zeros(0, np.float32), np.zeros(0, np.float32)),
                 lambda: strokeseg.strokes(high, low, close, fill=np.nan),
                 lambda: strokeseg.strokes(high, low, close, fill=-0.0),
                 lambda: strokeseg.segments(strokeseg.strokes(high, low, close), fill=1),
                 lambda: strokeseg.analyze(high, low, close, fill=np.nan).segments):
        attempt(call)

    live = strokeseg.Stream()
    attempt(lambda: live.update_last(1.0, 0.5))
    values = [1.5, np.float32(2.5), np.float64(3.25), 4, True, signalling[0], np.array(signalling[0]),
              np.array([7.5]), np.float16(1.5)]
    for i, (h, l, c) in enumerate(zip(high, low, close)):
        third = values[i % len(values)]
        attempt(lambda: live.append(float(h), l, third))
        attempt(live.changes)
        if i % 3 == 0:
            attempt(lambda: live.update_last(high=h + 1, low=float(l), third=third))
            attempt(live.changes)
    attempt(lambda: len(live))
    attempt(live.strokes)
    attempt(live.segments)
    attempt(lambda: live._last_update)
    again = pickle.loads(pickle.dumps(live))
    attempt(again.changes)
    attempt(again.strokes)
    for call in (lambda: live.append(1.0), lambda: live.append(), lambda: live.append(1, 2, 3, 4),
                 lambda: live.append(1, 2, x=3), lambda: live.append(1, high=2),
                 lambda: live.update_last(low=1), lambda: live.append("1", 2),
                 lambda: live.append(1, None), lambda: live.append(1, 2, 10**400),
                 lambda: live.append(high=1, low=2, third=3), lambda: strokeseg.Stream(1)):
        attempt(call)
    attempt(lambda: len(live))
''')


@pytest.mark.skipif(_compiled.extension is None, reason="runs on ctypes alone: nothing to compare")
def test_both_paths_give_the_same_results_warnings_and_errors(run_python):
    compiled = run_python(CALLS)
    ctypes_only = run_python(CALLS, env={"STROKESEG_EXTENSION": "off"})
    assert compiled.returncode == 0, compiled.stderr
    assert ctypes_only.returncode == 0, ctypes_only.stderr
    assert compiled.stdout == ctypes_only.stdout
    assert "TypeError Stream.append() missing 1 required positional argument: 'low'" in compiled.stdout


def test_the_setting_chooses_the_path(run_python, tmp_path):
    shown = "import strokeseg; print(strokeseg.extension_path())"
    off = run_python(shown, env={"STROKESEG_EXTENSION": "off"})
    assert off.returncode == 0 and off.stdout.strip() == "None", off.stderr
    broken = tmp_path / "_extension.so"
    broken.write_text("not a module")
    refused = run_python(shown, env={"STROKESEG_EXTENSION": str(broken)})
    assert refused.returncode != 0
    assert "ImportError" in refused.stderr and str(broken) in refused.stderr
    assert "STROKESEG_EXTENSION=off" in refused.stderr
    if _compiled.extension is not None:
        path = strokeseg.extension_path()
        chosen = run_python(shown, env={"STROKESEG_EXTENSION": path})
        assert chosen.stdout.strip() == str(Path(path).resolve()), chosen.stderr
