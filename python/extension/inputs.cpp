// What the extension takes from Python: float arguments and series, taken
// bit for bit as the ctypes path takes them, and the package's errors.
#include <cstring>
#include <limits>

#include "extension.h"

namespace strokeseg::python {

bool Checked(int result) {
    if (result == STROKESEG_OK) return true;
    PyObject* none = PyObject_CallFunction(Objects().check, "i", result);
    if (none != nullptr) {  // check raises for every result but OK
        Py_DECREF(none);
        PyErr_Format(PyExc_RuntimeError, "strokeseg: the library returned result %d", result);
    }
    return false;
}

namespace {

bool IsNativeFloat32(PyArray_Descr* descr) {
    return descr->type_num == NPY_FLOAT && PyArray_ISNBO(descr->byteorder);
}

}  // namespace

bool FloatArgument(PyObject* value, float* converted) {
    // Python floats (and their subclasses, NumPy's float64 among them) and
    // integers go through a double, as ctypes' c_float takes them.
    if (PyFloat_Check(value) || PyLong_Check(value)) {
        const double number = PyFloat_AsDouble(value);
        if (number == -1.0 && PyErr_Occurred()) return false;
        *converted = static_cast<float>(number);
        return true;
    }
    // A NumPy float32, a scalar or an array of no dimension, keeps its bits:
    // a signalling NaN would come out quiet through a double.
    const void* bits = nullptr;
    if (Py_IS_TYPE(value, &PyFloat32ArrType_Type)) {
        bits = &PyArrayScalar_VAL(value, Float);
    } else if (PyArray_CheckExact(value)) {
        auto* array = reinterpret_cast<PyArrayObject*>(value);
        if (PyArray_NDIM(array) == 0 && IsNativeFloat32(PyArray_DESCR(array))) {
            bits = PyArray_DATA(array);
        }
    }
    if (bits != nullptr) {
        std::memcpy(converted, bits, sizeof(float));
        return true;
    }
    // Anything else as the package converts it.
    PyObject* result = PyObject_CallOneArg(Objects().float32Bits, value);
    if (result == nullptr) return false;
    const unsigned long pattern = PyLong_AsUnsignedLong(result);
    Py_DECREF(result);
    if (pattern == static_cast<unsigned long>(-1) && PyErr_Occurred()) return false;
    const auto word = static_cast<std::uint32_t>(pattern);
    std::memcpy(converted, &word, sizeof(float));
    return true;
}

PyArrayObject* AcceptedSeries(PyObject* values) {
    if (!PyArray_CheckExact(values)) return nullptr;
    auto* array = reinterpret_cast<PyArrayObject*>(values);
    const char kind = PyArray_DESCR(array)->kind;
    if (PyArray_NDIM(array) != 1 || (kind != 'i' && kind != 'u' && kind != 'f') ||
        PyArray_DIM(array, 0) > std::numeric_limits<std::int32_t>::max()) {
        return nullptr;
    }
    // np.ascontiguousarray(values, np.float32): the array itself when it is
    // one, else NumPy's own conversion.
    if (IsNativeFloat32(PyArray_DESCR(array)) && PyArray_IS_C_CONTIGUOUS(array)) {
        Py_INCREF(array);
        return array;
    }
    PyObject* converted = PyArray_FromAny(values, PyArray_DescrFromType(NPY_FLOAT), 1, 1,
                                          NPY_ARRAY_C_CONTIGUOUS | NPY_ARRAY_FORCECAST, nullptr);
    return reinterpret_cast<PyArrayObject*>(converted);
}

}  // namespace strokeseg::python
