// strokes, segments and analyze on NumPy arrays: the package's checks,
// conversion and call in one go, for the inputs that need no more than that.
// Anything else (lists, pandas, masked arrays, NaN prices, which draw a
// warning, a fill other than 0, and every input that the package refuses)
// gets None back, and the package's own path takes it.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "extension.h"

namespace py = pybind11;

namespace strokeseg::python {
namespace {

// The default fill, 0, leaves the plug-in's output as it is.
bool IsNoFill(PyObject* fill) {
    if (PyFloat_CheckExact(fill)) {
        const double value = PyFloat_AS_DOUBLE(fill);
        return value == 0.0 && !std::signbit(value);
    }
    if (PyLong_CheckExact(fill)) {
        int overflow = 0;
        return PyLong_AsLongAndOverflow(fill, &overflow) == 0 && overflow == 0;
    }
    return false;
}

const float* Floats(const py::object& array) {
    return static_cast<const float*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array.ptr())));
}

float* Floats(py::object* array) {
    return static_cast<float*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(array->ptr())));
}

bool HasNan(const float* values, npy_intp count) {
    int nan = 0;  // without a branch a value, so that the compiler can vectorise it
    for (npy_intp i = 0; i < count; ++i) nan |= values[i] != values[i];
    return nan != 0;
}

// A float32 array of `bars` values, not initialised.
py::object NewSeries(npy_intp bars) {
    return py::reinterpret_steal<py::object>(PyArray_SimpleNew(1, &bars, NPY_FLOAT));
}

// The price series as the library takes them.
struct Prices {
    py::object high, low, third;  // third is None when not given
    std::vector<float> zeros;     // the third series then
    npy_intp bars = 0;

    const float* Third() const { return third.is_none() ? zeros.data() : Floats(third); }
};

enum class Taken { kByExtension, kByPackage, kError };

// The series, checked and converted as the package does; kByPackage for
// whatever the package's checks must see, NaN prices among them, for the
// warning.
Taken TakeSeries(PyObject* values, py::object* array) {
    *array = py::reinterpret_steal<py::object>(reinterpret_cast<PyObject*>(AcceptedSeries(values)));
    if (*array) return Taken::kByExtension;
    return PyErr_Occurred() ? Taken::kError : Taken::kByPackage;
}

Taken TakePrices(PyObject* high, PyObject* low, PyObject* third, Prices* prices) {
    for (auto [values, array] : {std::pair{high, &prices->high}, std::pair{low, &prices->low}}) {
        const Taken taken = TakeSeries(values, array);
        if (taken != Taken::kByExtension) return taken;
    }
    prices->bars = PyArray_DIM(reinterpret_cast<PyArrayObject*>(prices->high.ptr()), 0);
    if (PyArray_DIM(reinterpret_cast<PyArrayObject*>(prices->low.ptr()), 0) != prices->bars) {
        return Taken::kByPackage;
    }
    if (third == Py_None) {
        prices->third = py::none();
        prices->zeros.assign(static_cast<std::size_t>(prices->bars), 0.0f);
    } else {
        const Taken taken = TakeSeries(third, &prices->third);
        if (taken != Taken::kByExtension) return taken;
        if (PyArray_DIM(reinterpret_cast<PyArrayObject*>(prices->third.ptr()), 0) != prices->bars) {
            return Taken::kByPackage;
        }
    }
    if (HasNan(Floats(prices->high), prices->bars) || HasNan(Floats(prices->low), prices->bars)) {
        return Taken::kByPackage;
    }
    return Taken::kByExtension;
}

PyObject* Refused(const char* function, npy_intp bars) {
    PyObject* error = PyObject_CallFunction(Objects().refused, "sn", function, bars);
    if (error != nullptr) {
        PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(error)), error);
        Py_DECREF(error);
    }
    return nullptr;
}

bool Arguments(const char* name, Py_ssize_t given, Py_ssize_t expected) {
    if (given == expected) return true;
    PyErr_Format(PyExc_TypeError, "%s takes %zd arguments, got %zd", name, expected, given);
    return false;
}

// The package calls these as strokes(high, low, third, fill): third None
// for zeros. A call that the library cannot work leaves NaN in out, as on
// the package's path.
PyObject* Strokes(PyObject*, PyObject* const* args, Py_ssize_t count) {
    if (!Bound() || !Arguments("strokes", count, 4)) return nullptr;
    if (!IsNoFill(args[3])) Py_RETURN_NONE;
    Prices prices;
    const Taken taken = TakePrices(args[0], args[1], args[2], &prices);
    if (taken == Taken::kError) return nullptr;
    if (taken == Taken::kByPackage) Py_RETURN_NONE;
    py::object out = NewSeries(prices.bars);
    if (!out) return nullptr;
    float* marks = Floats(&out);
    std::fill(marks, marks + prices.bars, std::numeric_limits<float>::quiet_NaN());
    const auto bars = static_cast<std::int32_t>(prices.bars);
    Py_BEGIN_ALLOW_THREADS;
    Functions().calcStrokes(bars, marks, Floats(prices.high), Floats(prices.low), prices.Third());
    Py_END_ALLOW_THREADS;
    // Bar 1 gets 0 or an endpoint's price, never NaN, after a call that works.
    if (bars > 2 && std::isnan(marks[1])) return Refused("strokes", bars);
    return out.release().ptr();
}

// segments(marks, fill).
PyObject* Segments(PyObject*, PyObject* const* args, Py_ssize_t count) {
    if (!Bound() || !Arguments("segments", count, 2)) return nullptr;
    if (!IsNoFill(args[1])) Py_RETURN_NONE;
    py::object marks;
    const Taken taken = TakeSeries(args[0], &marks);
    if (taken == Taken::kError) return nullptr;
    if (taken == Taken::kByPackage) Py_RETURN_NONE;
    const auto bars =
        static_cast<std::int32_t>(PyArray_DIM(reinterpret_cast<PyArrayObject*>(marks.ptr()), 0));
    py::object out = NewSeries(bars);
    if (!out) return nullptr;
    float* line = Floats(&out);
    std::fill(line, line + bars, std::numeric_limits<float>::quiet_NaN());
    Py_BEGIN_ALLOW_THREADS;
    Functions().calcSegments(bars, line, Floats(marks), nullptr, nullptr);
    Py_END_ALLOW_THREADS;
    // The last bar is always 0 after a call that works.
    if (bars > 0 && std::isnan(line[bars - 1])) return Refused("segments", bars);
    return out.release().ptr();
}

// A record array of the package's point dtype with the points of a level.
py::object Table(const strokeseg_lists* lists, std::int32_t level) {
    npy_intp count = Functions().listsCount(lists, level);
    auto* dtype = reinterpret_cast<PyArray_Descr*>(Objects().pointDtype);
    Py_INCREF(dtype);  // taken by NumPy
    py::object table = py::reinterpret_steal<py::object>(
        PyArray_NewFromDescr(reinterpret_cast<PyTypeObject*>(Objects().recarrayType), dtype, 1,
                             &count, nullptr, nullptr, 0, nullptr));
    if (table && count > 0) {
        std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(table.ptr())),
                    Functions().listsPoints(lists, level),
                    static_cast<std::size_t>(count) * sizeof(strokeseg_point));
    }
    return table;
}

// analyze(high, low, third, fill): the Analysis of exact NumPy arrays, whose
// index is None.
PyObject* Analyze(PyObject*, PyObject* const* args, Py_ssize_t count) {
    if (!Bound() || !Arguments("analyze", count, 4)) return nullptr;
    if (!IsNoFill(args[3])) Py_RETURN_NONE;
    Prices prices;
    const Taken taken = TakePrices(args[0], args[1], args[2], &prices);
    if (taken == Taken::kError) return nullptr;
    if (taken == Taken::kByPackage) Py_RETURN_NONE;
    py::object marks = NewSeries(prices.bars);
    py::object line = NewSeries(prices.bars);
    if (!marks || !line) return nullptr;
    strokeseg_lists* lists = nullptr;
    int result = STROKESEG_OK;
    const auto bars = static_cast<std::int32_t>(prices.bars);
    Py_BEGIN_ALLOW_THREADS;
    result = Functions().analyze(bars, Floats(prices.high), Floats(prices.low), prices.Third(),
                                 Floats(&marks), Floats(&line), &lists);
    Py_END_ALLOW_THREADS;
    if (!Checked(result)) return nullptr;
    py::object strokes = Table(lists, STROKESEG_STROKE);
    py::object segments = Table(lists, STROKESEG_SEGMENT);
    Functions().listsFree(lists);
    if (!strokes || !segments) return nullptr;
    return PyObject_CallFunctionObjArgs(Objects().analysisType, marks.ptr(), line.ptr(),
                                        strokes.ptr(), segments.ptr(), Py_None, nullptr);
}

PyMethodDef batchCalls[] = {
    {"strokes", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Strokes)), METH_FASTCALL,
     "strokes(high, low, third, fill): the marks, or None for the package's path"},
    {"segments", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Segments)),
     METH_FASTCALL, "segments(marks, fill): the line, or None for the package's path"},
    {"analyze", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(Analyze)), METH_FASTCALL,
     "analyze(high, low, third, fill): the Analysis, or None for the package's path"},
    {nullptr, nullptr, 0, nullptr},
};

}  // namespace

bool AddBatchCalls(PyObject* module) { return PyModule_AddFunctions(module, batchCalls) == 0; }

}  // namespace strokeseg::python
