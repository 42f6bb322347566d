// The module strokeseg._extension: bind() takes the addresses of the library
// functions and the package's objects, once, before the first call.
#define STROKESEG_EXTENSION_IMPORTS_NUMPY
#include <string>

#include "extension.h"

namespace py = pybind11;

namespace strokeseg::python {

LibraryFunctions& Functions() {
    static LibraryFunctions functions;
    return functions;
}

PackageObjects& Objects() {
    static PackageObjects objects;
    return objects;
}

namespace {
bool bound = false;
}  // namespace

bool Bound() {
    if (bound) return true;
    PyErr_SetString(PyExc_RuntimeError, "strokeseg._extension: used before bind()");
    return false;
}

namespace {

template <typename Function>
void Take(const py::dict& addresses, const char* name, Function* function) {
    if (!addresses.contains(name)) throw py::key_error(std::string("no address of ") + name);
    *function = reinterpret_cast<Function>(addresses[name].cast<std::uintptr_t>());
}

// A strong reference kept for the life of the process.
PyObject* Kept(const py::dict& objects, const char* name) {
    if (!objects.contains(name)) throw py::key_error(std::string("no object ") + name);
    return py::object(objects[name]).release().ptr();
}

// The function addresses by their C names (CalcStrokes and CalcSegments for
// the plug-in's two), and the package's objects by the names of
// PackageObjects; once, when the package is imported.
void Bind(const py::dict& addresses, const py::dict& objects) {
    if (bound) throw py::value_error("strokeseg._extension is bound already");
    LibraryFunctions& f = Functions();
    Take(addresses, "CalcStrokes", &f.calcStrokes);
    Take(addresses, "CalcSegments", &f.calcSegments);
    Take(addresses, "strokeseg_analyze", &f.analyze);
    Take(addresses, "strokeseg_segment_extremes", &f.segmentExtremes);
    Take(addresses, "strokeseg_lists_count", &f.listsCount);
    Take(addresses, "strokeseg_lists_points", &f.listsPoints);
    Take(addresses, "strokeseg_lists_free", &f.listsFree);
    Take(addresses, "strokeseg_stream_new", &f.streamNew);
    Take(addresses, "strokeseg_stream_free", &f.streamFree);
    Take(addresses, "strokeseg_stream_append", &f.streamAppend);
    Take(addresses, "strokeseg_stream_update_last", &f.streamUpdateLast);
    Take(addresses, "strokeseg_stream_bars", &f.streamBars);
    Take(addresses, "strokeseg_stream_change_count", &f.streamChangeCount);
    Take(addresses, "strokeseg_stream_changes", &f.streamChanges);
    Take(addresses, "strokeseg_stream_line_range", &f.streamLineRange);

    PackageObjects& o = Objects();
    o.analysisType = Kept(objects, "Analysis");
    o.pointDtype = Kept(objects, "point_dtype");
    o.recarrayType = Kept(objects, "recarray");
    o.check = Kept(objects, "check");
    o.refused = Kept(objects, "refused");
    o.float32Bits = Kept(objects, "float32_bits");
    o.changeType = Kept(objects, "Change");
    o.changesType = Kept(objects, "Changes");
    const py::dict kinds = objects["kinds"];
    o.kinds[0] = py::none().release().ptr();
    o.kinds[STROKESEG_TOP] = Kept(kinds, "TOP");
    o.kinds[STROKESEG_BOTTOM] = Kept(kinds, "BOTTOM");
    const py::dict actions = objects["actions"];
    for (int level : {STROKESEG_STROKE, STROKESEG_SEGMENT}) {
        const py::dict named = actions[py::int_(level)];
        o.actions[level][0] = py::none().release().ptr();
        for (int action : {STROKESEG_ADDED, STROKESEG_MOVED, STROKESEG_DROPPED}) {
            o.actions[level][action] = py::object(named[py::int_(action)]).release().ptr();
        }
    }
    bound = true;
}

// Puts other functions in place of the plug-in's two (the tests watch and
// refuse calls so); returns the addresses of those it replaced.
py::tuple UsePluginFunctions(std::uintptr_t strokes, std::uintptr_t segments) {
    LibraryFunctions& f = Functions();
    py::tuple replaced = py::make_tuple(reinterpret_cast<std::uintptr_t>(f.calcStrokes),
                                        reinterpret_cast<std::uintptr_t>(f.calcSegments));
    f.calcStrokes = reinterpret_cast<CalcFunc>(strokes);
    f.calcSegments = reinterpret_cast<CalcFunc>(segments);
    return replaced;
}

}  // namespace
}  // namespace strokeseg::python

PYBIND11_MODULE(_extension, module) {
    if (_import_array() < 0) throw py::error_already_set();
    module.doc() = "The compiled calls of the strokeseg package (see docs/python.md).";
    module.def("bind", &strokeseg::python::Bind, py::arg("addresses"), py::arg("objects"));
    module.def("_use_plugin_functions", &strokeseg::python::UsePluginFunctions, py::arg("strokes"),
               py::arg("segments"));
    if (!strokeseg::python::AddBatchCalls(module.ptr()) ||
        !strokeseg::python::AddStreamBase(module.ptr())) {
        throw py::error_already_set();
    }
}
