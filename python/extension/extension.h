// The compiled extension of the Python package: the per-call work of the
// package's hot paths (the batch functions on NumPy arrays, a Stream's calls
// for each bar) in C++, over the same library functions that the ctypes path
// calls. The package hands it their addresses, so that both paths call the
// libraries that it found, and the Python objects that the results are made
// of, so that both give the same objects.
#ifndef STROKESEG_PYTHON_EXTENSION_H
#define STROKESEG_PYTHON_EXTENSION_H

#include <pybind11/pybind11.h>
// One table of NumPy's C API for the whole module, filled by import_array in
// module.cpp.
#define PY_ARRAY_UNIQUE_SYMBOL strokeseg_extension_ARRAY_API
#ifndef STROKESEG_EXTENSION_IMPORTS_NUMPY
#define NO_IMPORT_ARRAY
#endif
#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <numpy/arrayobject.h>
#include <numpy/arrayscalars.h>

#include <cstdint>

#include "strokeseg/analysis.h"
#include "strokeseg/strokeseg.h"

namespace strokeseg::python {

// The library functions, as the package's loaded libraries hold them.
struct LibraryFunctions {
    CalcFunc calcStrokes = nullptr;
    CalcFunc calcSegments = nullptr;
    decltype(&strokeseg_analyze) analyze = nullptr;
    decltype(&strokeseg_segment_extremes) segmentExtremes = nullptr;
    decltype(&strokeseg_lists_count) listsCount = nullptr;
    decltype(&strokeseg_lists_points) listsPoints = nullptr;
    decltype(&strokeseg_lists_free) listsFree = nullptr;
    decltype(&strokeseg_stream_new) streamNew = nullptr;
    decltype(&strokeseg_stream_free) streamFree = nullptr;
    decltype(&strokeseg_stream_append) streamAppend = nullptr;
    decltype(&strokeseg_stream_update_last) streamUpdateLast = nullptr;
    decltype(&strokeseg_stream_bars) streamBars = nullptr;
    decltype(&strokeseg_stream_change_count) streamChangeCount = nullptr;
    decltype(&strokeseg_stream_changes) streamChanges = nullptr;
    decltype(&strokeseg_stream_line_range) streamLineRange = nullptr;
};

// The package's own objects that results are made of and errors raised
// with. Strong references, held for the life of the process.
struct PackageObjects {
    PyObject* analysisType = nullptr;  // Analysis
    PyObject* pointDtype = nullptr;    // the record dtype of stroke_table and segment_table
    PyObject* recarrayType = nullptr;  // numpy.recarray
    PyObject* check = nullptr;         // check(result): raises for a result other than OK
    PyObject* refused = nullptr;       // refused(function, bars): the MemoryError to raise
    PyObject* float32Bits = nullptr;   // float32_bits(value): the bits a float argument becomes
    PyObject* changeType = nullptr;    // Change
    PyObject* changesType = nullptr;   // Changes
    PyObject* kinds[3] = {};           // None, Kind.TOP, Kind.BOTTOM
    PyObject* actions[2][4] = {};      // the action names by level and STROKESEG_ADDED...
};

LibraryFunctions& Functions();
// True once the package has bound the module; false with a Python error
// set before.
bool Bound();
PackageObjects& Objects();

// Raises the package's error for a result other than STROKESEG_OK, through
// its own check(); false then.
bool Checked(int result);

// `value` as a float argument of the library, bit for bit as the ctypes
// path converts it; false with a Python error set when it is no number.
bool FloatArgument(PyObject* value, float* converted);

// A new reference to the array that np.ascontiguousarray(values, np.float32)
// gives, for an exact one-dimensional NumPy array of real numbers that the
// library can count; null without an error for anything else, which the
// package's own checks take.
PyArrayObject* AcceptedSeries(PyObject* values);

// The batch functions and the Stream's base type, added to the module.
bool AddBatchCalls(PyObject* module);
bool AddStreamBase(PyObject* module);

}  // namespace strokeseg::python

#endif
