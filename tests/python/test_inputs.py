"""What the package accepts, and the errors that it raises before the library
is called."""

import contextlib
import ctypes
import warnings

import numpy as np
import pandas as pd
import pytest

import strokeseg
from strokeseg import _analysis, _compiled
from strokeseg._library import CALC_SEGMENTS, CALC_STROKES
from conftest import REFERENCE, as_series, same_bits

GOOD = [10, 12, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13]


_FLOATS = ctypes.POINTER(ctypes.c_float)
_RECORDING = ctypes.CFUNCTYPE(None, ctypes.c_int32, ctypes.c_void_p, ctypes.c_void_p,
                              ctypes.c_void_p, ctypes.c_void_p)


@contextlib.contextmanager
def _plugin_calls(monkeypatch, reach_library):
    """Puts recording functions in place of the plug-in's two on the path in
    use (the compiled extension's or ctypes'): each records the function
    number and the addresses of out and the inputs, then calls the library's
    function when reach_library."""
    calls = []
    plugin = _analysis.plugin_library()
    real = {number: plugin._functions[number] for number in (CALC_STROKES, CALC_SEGMENTS)}

    def recording(number):
        def call(length, out, in_a, in_b, in_c):
            calls.append((number, out, (in_a, in_b, in_c)))
            if reach_library:
                real[number](length, *(ctypes.cast(p, _FLOATS) for p in (out, in_a, in_b, in_c)))
        return _RECORDING(call)

    recorders = {number: recording(number) for number in real}
    for number, recorder in recorders.items():
        monkeypatch.setitem(plugin._functions, number, recorder)
    extension = _compiled.extension
    if extension is None:
        yield calls
        return
    replaced = extension._use_plugin_functions(
        *(ctypes.cast(recorders[n], ctypes.c_void_p).value for n in (CALC_STROKES, CALC_SEGMENTS)))
    try:
        yield calls
    finally:
        extension._use_plugin_functions(*replaced)


@pytest.fixture
def library_calls(monkeypatch):
    """The calls of the plug-in's functions, which reach the library."""
    with _plugin_calls(monkeypatch, reach_library=True) as calls:
        yield calls


def _huge_view():
    # 2**31 bars without the memory: every element is the same float.
    return np.broadcast_to(np.float32(1), (2**31,))


@pytest.mark.parametrize(
    "call, error, message",
    [
        (lambda: strokeseg.strokes(GOOD, GOOD[:-1]), ValueError, "different lengths"),
        (lambda: strokeseg.strokes(GOOD, GOOD, GOOD[:3]), ValueError, "different lengths"),
        (lambda: strokeseg.strokes(np.ones((3, 4)), np.ones((3, 4))), ValueError, "one-dimensional"),
        (lambda: strokeseg.strokes(5.0, 4.0), ValueError, "one-dimensional"),
        (lambda: strokeseg.strokes([[1, 2], [3]], [1, 2]), ValueError, "high"),
        (lambda: strokeseg.strokes(["1", "2"], [1, 2]), TypeError, "high"),
        (lambda: strokeseg.strokes([1, 2], [1, None]), TypeError, "low"),
        (lambda: strokeseg.strokes([1, 2], [1, 2], [1j, 2j]), TypeError, "third"),
        (lambda: strokeseg.strokes([True, False], [1, 2]), TypeError, "high"),
        (lambda: strokeseg.strokes(_huge_view(), _huge_view()), ValueError, "more than the library"),
        (lambda: strokeseg.segments(np.zeros((2, 2))), ValueError, "marks"),
        (lambda: strokeseg.segments("0 1 0"), TypeError, "marks"),
        (lambda: strokeseg.analyze(GOOD, GOOD[:5]), ValueError, "different lengths"),
        (lambda: strokeseg.analyze_frame({"high": GOOD}), TypeError, "DataFrame"),
        (lambda: strokeseg.strokes(pd.Series([True, None], dtype="boolean"), [1, 2]), TypeError, "high"),
        (lambda: strokeseg.strokes(np.ma.masked_array(["1", "2"]), [1, 2]), TypeError, "high"),
        (lambda: strokeseg.analyze_frame(pd.DataFrame({"High": GOOD, "Low": GOOD})), ValueError,
         "close"),
        (lambda: strokeseg.analyze_frame(pd.DataFrame([[1, 2, 3, 4]], columns=["high", "High", "low", "close"])),
         ValueError, "more than one high"),
    ],
)
def test_bad_input_is_refused_before_the_library_is_called(library_calls, call, error, message):
    with pytest.raises(error, match=message):
        call()
    assert library_calls == []


@pytest.mark.parametrize(
    "convert",
    [
        pytest.param(list, id="list"),
        pytest.param(tuple, id="tuple"),
        pytest.param(lambda a: a.astype(np.float64), id="float64"),
        pytest.param(lambda a: a.astype(">f4"), id="big-endian float32"),
        pytest.param(lambda a: np.repeat(a, 2)[::2], id="strided view"),
        pytest.param(pd.Series, id="pandas series"),
        pytest.param(lambda a: pd.Series(a, dtype="Float64"), id="pandas Float64"),
        pytest.param(lambda a: np.ma.masked_array(a, mask=np.zeros(len(a), bool)), id="masked array"),
    ],
)
def test_any_numeric_series_gives_the_float32_result(convert):
    prices = REFERENCE["files"][0]
    high, low, close = (as_series(prices[k]) for k in ("high", "low", "close"))
    out = strokeseg.strokes(convert(high), convert(low), convert(close))
    assert same_bits(out, prices["strokes"])
    assert same_bits(strokeseg.segments(convert(out)), prices["segments"])


def test_integer_prices_are_converted():
    out = strokeseg.strokes(np.array([10, 12, 14, 13, 12, 11, 10, 11, 12, 13, 14, 13], np.int64),
                            np.array([8, 10, 12, 11, 10, 9, 8, 9, 10, 11, 12, 11], np.int32))
    assert out.tolist() == [0, 0, 14, 0, 0, 0, 8, 0, 0, 0, 14, 0]


def test_contiguous_float32_input_is_not_copied(library_calls):
    high = np.array(GOOD, np.float32)
    low = high - 2
    marks = strokeseg.strokes(high, low, high)
    strokeseg.segments(marks)
    (_, _, stroke_inputs), (_, _, segment_inputs) = library_calls
    assert list(stroke_inputs) == [high.ctypes.data, low.ctypes.data, high.ctypes.data]
    assert segment_inputs == (marks.ctypes.data, None, None)


def test_third_defaults_to_zero_at_the_ends():
    out = strokeseg.strokes(GOOD, [h - 2 for h in GOOD])
    assert out.dtype == np.float32 and (out[0], out[-1]) == (0, 0)


def test_empty_series():
    result = strokeseg.analyze([], [])
    assert result.strokes.dtype == result.segments.dtype == np.float32
    assert (len(result.strokes), len(result.segments)) == (0, 0)
    assert result.stroke_points == result.segment_points == []


def test_works_without_pandas(run_python):
    # With pandas unimportable the package still loads and computes.
    done = run_python(
        "import sys; sys.modules['pandas'] = None\n"
        "import strokeseg\n"
        "print(strokeseg.strokes([10, 12, 11, 9], [5, 4, 6, 3], [1, 2, 3, 4]).tolist())\n"
        "try:\n"
        "    strokeseg.analyze_frame(None)\n"
        "except ImportError:\n"
        "    print('no pandas')\n"
    )
    assert done.returncode == 0, done.stderr
    assert done.stdout.split("\n")[:2] == ["[1.0, 0.0, 11.0, 4.0]", "no pandas"]


# A missing value of a nullable series or a masked array is NaN for the
# library, with the warning that NaN draws; the result is that of the float
# array with NaN in its place.
@pytest.mark.parametrize(
    "missing",
    [
        pytest.param(lambda a: pd.Series(a, dtype="Float64").mask(pd.Series(a).index == 4), id="Float64 NA"),
        pytest.param(lambda a: pd.Series(a.astype(np.int64), dtype="Int64").mask(pd.Series(a).index == 4), id="Int64 NA"),
        pytest.param(lambda a: np.ma.masked_array(a, mask=np.arange(len(a)) == 4), id="masked"),
    ],
)
def test_missing_values_are_nan_with_a_warning(missing):
    high = np.array(GOOD, np.float64)
    low = high - 2
    with_nan = high.copy()
    with_nan[4] = np.nan
    with pytest.warns(RuntimeWarning, match=r"high has 1 NaN values \(the first at bar 4\)"):
        expected = strokeseg.strokes(with_nan, low, low)
    with pytest.warns(RuntimeWarning, match="high has 1 NaN"):
        out = strokeseg.strokes(missing(high), low, low)
    assert np.array_equal(out, expected)


def test_a_frame_of_nullable_columns_gives_the_result_of_float_columns():
    high = np.array(GOOD, np.float64)
    plain = pd.DataFrame({"high": high, "low": high - 2, "close": high - 1})
    nullable = plain.astype("Float64")
    expected = strokeseg.analyze_frame(plain)
    assert strokeseg.analyze_frame(nullable).equals(expected)
    nullable.loc[4, "high"] = pd.NA
    with pytest.warns(RuntimeWarning, match="high has 1 NaN"):
        strokeseg.analyze_frame(nullable)


def test_prices_without_nan_draw_no_warning():
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        strokeseg.strokes(GOOD, [h - 2 for h in GOOD], [np.nan] * len(GOOD))  # a NaN third is fine


# The library returns without touching its output when it cannot obtain its
# working table: the package says so instead of handing out that output.
def test_a_refused_working_table_raises_memory_error(monkeypatch):
    with _plugin_calls(monkeypatch, reach_library=False) as calls:
        # A list goes the package's way, a float32 array the extension's.
        for given in (GOOD, np.array(GOOD, np.float32)):
            with pytest.raises(MemoryError, match="strokes: .* 12 bars"):
                strokeseg.strokes(given, given)
            with pytest.raises(MemoryError, match="segments: .* 12 bars"):
                strokeseg.segments(given)
    assert [number for number, _, _ in calls] == [CALC_STROKES, CALC_SEGMENTS] * 2


# Float32 values reach the library bit for bit on every path, signalling NaNs
# (which a trip through a Python float or float64 would quiet) included: the
# third series comes back at the first and the last bar.
PAYLOADS = [0x7F800001, 0xFF800001, 0x7FA00000, 0x7FBFFFFF, 0xFFC00001, 0x00000001, 0x80000000]


def _thirds_at_the_ends(make_third):
    high = np.array(GOOD[:6], np.float32)
    return strokeseg.strokes(high, high - 2, make_third(high))[[0, -1]]


def _streamed(feed):
    stream = strokeseg.Stream()
    feed(stream)
    return stream.strokes()[[0, -1]]


def _appended_then_updated(stream, third, scalar):
    stream.append(np.float32(GOOD[0]), np.float32(GOOD[0] - 2), scalar(third[0]))
    stream.append(np.float32(GOOD[1]), np.float32(GOOD[1] - 2), np.float32(0))
    stream.update_last(np.float32(GOOD[1]), np.float32(GOOD[1] - 2), scalar(third[1]))


THIRD_PATHS = [
    pytest.param(lambda t: _thirds_at_the_ends(lambda h: np.resize(t, len(h))), id="float32 array"),
    pytest.param(lambda t: _thirds_at_the_ends(lambda h: [t[0]] * (len(h) - 1) + [t[1]]),
                 id="list of float32 scalars"),
    pytest.param(lambda t: _thirds_at_the_ends(
        lambda h: np.ma.masked_array(np.resize(t, len(h)), mask=[0, 1, 0, 0, 0, 0])),
        id="float32 masked array"),
    pytest.param(lambda t: _thirds_at_the_ends(lambda h: pd.Series(pd.arrays.FloatingArray(
        np.resize(t, len(h)), np.zeros(len(h), bool)))), id="pandas Float32"),
    pytest.param(lambda t: _streamed(lambda s: _appended_then_updated(s, t, lambda v: v)),
                 id="Stream.append and update_last, float32 scalars"),
    pytest.param(lambda t: _streamed(lambda s: _appended_then_updated(s, t, np.array)),
                 id="Stream.append and update_last, float32 of no dimension"),
    pytest.param(lambda t: _streamed(lambda s: s.extend(np.array(GOOD[:2], np.float32),
                                                        np.array(GOOD[:2], np.float32) - 2, t)),
                 id="Stream.extend"),
]


@pytest.mark.parametrize("path", THIRD_PATHS)
@pytest.mark.parametrize("payload", PAYLOADS, ids=hex)
def test_float32_values_reach_the_library_bit_for_bit(path, payload):
    third = np.array([payload, payload ^ 0x00000002], np.uint32).view(np.float32)
    assert path(third).view(np.uint32).tolist() == third.view(np.uint32).tolist()
