// The base type of the package's Stream: the calls made for every bar
// (append, update_last, changes, len) in C++, and the bars that a copy
// replays. The package's Stream adds the rest in Python, through the
// stream's handle, its lock and the bars kept here.
//
// Every call holds the stream's lock, as the Stream's Python methods do;
// waiting for it lets other threads run. These
// calls keep the GIL: the library's work in each is short and bounded (a
// read evaluates at most the few thousand bars taken since the read
// before), shorter than what giving the GIL away and taking it back costs.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "extension.h"

namespace py = pybind11;

namespace strokeseg::python {
namespace {

// The stream's lock: a lock of Python's threads, taken from C++ without a
// call into Python, and by the Stream's Python methods with a with block.
struct StreamLock {
    PyObject_HEAD PyThread_type_lock lock;
};

// Waits for the lock as threading.Lock does: with the GIL released, and
// running the signal handlers when a signal interrupts the wait; false with
// the handler's error set when one raises.
bool Acquire(StreamLock* self) {
    if (PyThread_acquire_lock(self->lock, NOWAIT_LOCK)) return true;
    for (;;) {
        PyLockStatus status = PY_LOCK_FAILURE;
        Py_BEGIN_ALLOW_THREADS;
        status = PyThread_acquire_lock_timed(self->lock, -1, 1);
        Py_END_ALLOW_THREADS;
        if (status == PY_LOCK_ACQUIRED) return true;
        if (Py_MakePendingCalls() < 0) return false;
    }
}

PyObject* NewLock(PyTypeObject* type, PyObject*, PyObject*) {
    auto* self = reinterpret_cast<StreamLock*>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    self->lock = PyThread_allocate_lock();
    if (self->lock == nullptr) {
        Py_DECREF(self);
        return PyErr_NoMemory();
    }
    return reinterpret_cast<PyObject*>(self);
}

void FreeLock(PyObject* object) {
    auto* self = reinterpret_cast<StreamLock*>(object);
    if (self->lock != nullptr) PyThread_free_lock(self->lock);
    PyTypeObject* type = Py_TYPE(object);
    type->tp_free(object);
    Py_DECREF(type);
}

PyObject* EnterLock(PyObject* object, PyObject*) {
    if (!Acquire(reinterpret_cast<StreamLock*>(object))) return nullptr;
    Py_INCREF(object);
    return object;
}

PyObject* ExitLock(PyObject* object, PyObject* const*, Py_ssize_t) {
    PyThread_release_lock(reinterpret_cast<StreamLock*>(object)->lock);
    Py_RETURN_NONE;
}

PyTypeObject* lockType = nullptr;

struct StreamBase {
    PyObject_HEAD strokeseg_stream* stream;
    StreamLock* lock;  // _lock
    // The bars appended, as the library took them: high, low, third of each.
    std::vector<float>* bars;
    // The last bar's values before the last call when that was an update.
    float lastUpdate[3];
    bool updated;
};

constexpr int kFields = 3;

// Room for `more` bars more in the bars kept, growing them by doubling.
void Reserve(std::vector<float>* bars, std::size_t more) {
    const std::size_t needed = bars->size() + more * kFields;
    if (needed > bars->capacity()) bars->reserve(std::max(needed, 2 * bars->capacity()));
}

PyObject* NewStream(PyTypeObject* type, PyObject*, PyObject*) {
    if (!Bound()) return nullptr;
    auto* self = reinterpret_cast<StreamBase*>(type->tp_alloc(type, 0));
    if (self == nullptr) return nullptr;
    self->bars = new (std::nothrow) std::vector<float>();
    self->stream = Functions().streamNew();
    if (self->bars == nullptr || self->stream == nullptr) {
        Py_DECREF(self);
        Checked(STROKESEG_NO_MEMORY);
        return nullptr;
    }
    self->lock =
        reinterpret_cast<StreamLock*>(PyObject_CallNoArgs(reinterpret_cast<PyObject*>(lockType)));
    if (self->lock == nullptr) {
        Py_DECREF(self);
        return nullptr;
    }
    return reinterpret_cast<PyObject*>(self);
}

void FreeStream(PyObject* object) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    if (self->stream != nullptr) Functions().streamFree(self->stream);
    delete self->bars;
    Py_XDECREF(self->lock);
    PyTypeObject* type = Py_TYPE(object);
    type->tp_free(object);
    Py_DECREF(type);
}

// Holds the stream's lock for the life of the object; `held` false with a
// Python error set when waiting for it was interrupted.
class Locked {
  public:
    explicit Locked(StreamBase* self) : self_(self), held_(Acquire(self->lock)) {}
    ~Locked() {
        if (held_) PyThread_release_lock(self_->lock->lock);
    }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
    bool held() const { return held_; }

  private:
    StreamBase* self_;
    bool held_;
};

// The arguments (high, low, third=0.0) bound as Python binds those of a
// method with that signature, with its messages, and converted as the
// ctypes path converts them.
bool TakeBar(const char* method, PyObject* const* args, Py_ssize_t given, PyObject* keywords,
             float bar[kFields]) {
    static const char* const names[kFields] = {"high", "low", "third"};
    PyObject* bound[kFields] = {};
    if (given > kFields) {
        PyErr_Format(PyExc_TypeError,
                     "Stream.%s() takes from 3 to 4 positional arguments but %zd were given",
                     method, given + 1);
        return false;
    }
    for (Py_ssize_t i = 0; i < given; ++i) bound[i] = args[i];
    const Py_ssize_t named = keywords == nullptr ? 0 : PyTuple_GET_SIZE(keywords);
    for (Py_ssize_t k = 0; k < named; ++k) {
        PyObject* name = PyTuple_GET_ITEM(keywords, k);
        int field = 0;
        while (field < kFields && PyUnicode_CompareWithASCIIString(name, names[field]) != 0) {
            ++field;
        }
        if (field == kFields) {
            PyErr_Format(PyExc_TypeError, "Stream.%s() got an unexpected keyword argument '%U'",
                         method, name);
            return false;
        }
        if (bound[field] != nullptr) {
            PyErr_Format(PyExc_TypeError, "Stream.%s() got multiple values for argument '%s'",
                         method, names[field]);
            return false;
        }
        bound[field] = args[given + k];
    }
    if (bound[0] == nullptr || bound[1] == nullptr) {
        if (bound[0] == nullptr && bound[1] == nullptr) {
            PyErr_Format(PyExc_TypeError,
                         "Stream.%s() missing 2 required positional arguments: 'high' and 'low'",
                         method);
        } else {
            PyErr_Format(PyExc_TypeError,
                         "Stream.%s() missing 1 required positional argument: '%s'", method,
                         names[bound[0] == nullptr ? 0 : 1]);
        }
        return false;
    }
    bar[2] = 0.0f;
    for (int field = 0; field < kFields; ++field) {
        if (bound[field] != nullptr && !FloatArgument(bound[field], &bar[field])) return false;
    }
    return true;
}

PyObject* Append(PyObject* object, PyObject* const* args, Py_ssize_t given, PyObject* keywords) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    float bar[kFields];
    if (!TakeBar("append", args, given, keywords, bar)) return nullptr;
    int result = STROKESEG_OK;
    {
        Locked locked(self);
        if (!locked.held()) return nullptr;
        try {
            Reserve(self->bars, 1);
        } catch (const std::bad_alloc&) {
            return PyErr_NoMemory();
        }
        result = Functions().streamAppend(self->stream, bar[0], bar[1], bar[2]);
        if (result == STROKESEG_OK) {
            self->bars->insert(self->bars->end(), bar, bar + kFields);
            self->updated = false;
        }
    }
    if (!Checked(result)) return nullptr;
    Py_RETURN_NONE;
}

PyObject* UpdateLast(PyObject* object, PyObject* const* args, Py_ssize_t given,
                     PyObject* keywords) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    float bar[kFields];
    if (!TakeBar("update_last", args, given, keywords, bar)) return nullptr;
    int result = STROKESEG_OK;
    {
        Locked locked(self);
        if (!locked.held()) return nullptr;
        result = Functions().streamUpdateLast(self->stream, bar[0], bar[1], bar[2]);
        // The library has a bar exactly when this stream kept one.
        if (result == STROKESEG_OK && !self->bars->empty()) {
            float* last = self->bars->data() + self->bars->size() - kFields;
            std::memcpy(self->lastUpdate, last, sizeof bar);
            std::memcpy(last, bar, sizeof bar);
            self->updated = true;
        }
    }
    if (!Checked(result)) return nullptr;
    Py_RETURN_NONE;
}

// A new instance of a named tuple type with these items (references taken).
PyObject* NamedTuple(PyObject* type, std::initializer_list<PyObject*> items) {
    auto* tupleType = reinterpret_cast<PyTypeObject*>(type);
    PyObject* tuple = tupleType->tp_alloc(tupleType, static_cast<Py_ssize_t>(items.size()));
    Py_ssize_t i = 0;
    for (PyObject* item : items) {
        if (tuple == nullptr || item == nullptr) {
            Py_XDECREF(item);
        } else {
            PyTuple_SET_ITEM(tuple, i, item);
        }
        ++i;
    }
    for (PyObject* item : items) {
        if (item == nullptr) {
            Py_XDECREF(tuple);
            return nullptr;
        }
    }
    return tuple;
}

PyObject* NewReference(PyObject* object) {
    Py_INCREF(object);
    return object;
}

PyObject* ChangeOf(const strokeseg_change& change) {
    const PackageObjects& objects = Objects();
    const bool known = (change.level == STROKESEG_STROKE || change.level == STROKESEG_SEGMENT) &&
                       change.action >= STROKESEG_ADDED && change.action <= STROKESEG_DROPPED &&
                       (change.kind == STROKESEG_TOP || change.kind == STROKESEG_BOTTOM);
    if (!known) {
        PyErr_Format(PyExc_ValueError, "strokeseg: a change the package does not know (%d, %d, %d)",
                     change.level, change.action, change.kind);
        return nullptr;
    }
    const bool moved = change.action == STROKESEG_MOVED;
    return NamedTuple(objects.changeType,
                      {NewReference(objects.actions[change.level][change.action]),
                       NewReference(objects.kinds[change.kind]), PyLong_FromLong(change.bar),
                       PyFloat_FromDouble(static_cast<double>(change.value)),
                       moved ? PyLong_FromLong(change.fromBar) : NewReference(Py_None),
                       moved ? PyFloat_FromDouble(static_cast<double>(change.fromValue))
                             : NewReference(Py_None)});
}

PyObject* Changes(PyObject* object, PyObject*) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    // Copied out under the lock, so that the objects are made without it; a
    // call changes a few items at most, more only where it ended a gap.
    strokeseg_change few[8];
    std::vector<strokeseg_change> many;
    const strokeseg_change* changes = few;
    std::int32_t count = 0;
    std::int32_t first = -1;
    std::int32_t last = -1;
    {
        Locked locked(self);
        if (!locked.held()) return nullptr;
        count = Functions().streamChangeCount(self->stream);
        const strokeseg_change* records = Functions().streamChanges(self->stream);
        if (count <= static_cast<std::int32_t>(std::size(few))) {
            std::copy(records, records + count, few);
        } else {
            try {
                many.assign(records, records + count);
            } catch (const std::bad_alloc&) {
                return PyErr_NoMemory();
            }
            changes = many.data();
        }
        Functions().streamLineRange(self->stream, &first, &last);
    }
    py::object lists[2] = {py::reinterpret_steal<py::object>(PyList_New(0)),
                           py::reinterpret_steal<py::object>(PyList_New(0))};
    if (!lists[0] || !lists[1]) return nullptr;
    for (std::int32_t i = 0; i < count; ++i) {
        py::object item = py::reinterpret_steal<py::object>(ChangeOf(changes[i]));
        if (!item || PyList_Append(lists[changes[i].level].ptr(), item.ptr()) != 0) {
            return nullptr;
        }
    }
    PyObject* line = first < 0
                         ? NewReference(Py_None)
                         : Py_BuildValue("(ii)", static_cast<int>(first), static_cast<int>(last));
    return NamedTuple(Objects().changesType,
                      {lists[0].release().ptr(), lists[1].release().ptr(), line});
}

Py_ssize_t Length(PyObject* object) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    Locked locked(self);
    if (!locked.held()) return -1;
    return Functions().streamBars(self->stream);
}

// _reserve(more): room to keep `more` bars more, taken before the library
// takes them, so that keeping them cannot fail afterwards; the caller holds
// the lock.
PyObject* ReserveBars(PyObject* object, PyObject* more) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    const Py_ssize_t bars = PyLong_AsSsize_t(more);
    if (bars == -1 && PyErr_Occurred()) return nullptr;
    try {
        Reserve(self->bars, static_cast<std::size_t>(bars));
    } catch (const std::exception&) {  // bad_alloc, or length_error past the vector's bound
        return PyErr_NoMemory();
    }
    Py_RETURN_NONE;
}

// _keep(high, low, third): the bars that extend or a copy gave the library,
// float32 arrays of one length; the caller holds the lock.
PyObject* Keep(PyObject* object, PyObject* const* args, Py_ssize_t given) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    if (given != kFields) {
        PyErr_SetString(PyExc_TypeError, "_keep takes high, low and third");
        return nullptr;
    }
    py::object rows[kFields];
    for (int field = 0; field < kFields; ++field) {
        rows[field] = py::reinterpret_steal<py::object>(
            PyArray_FROM_OTF(args[field], NPY_FLOAT, NPY_ARRAY_IN_ARRAY));
        if (!rows[field]) return nullptr;
    }
    const npy_intp count = PyArray_SIZE(reinterpret_cast<PyArrayObject*>(rows[0].ptr()));
    const float* values[kFields];
    for (int field = 0; field < kFields; ++field) {
        auto* row = reinterpret_cast<PyArrayObject*>(rows[field].ptr());
        if (PyArray_SIZE(row) != count) {
            PyErr_SetString(PyExc_ValueError, "_keep takes series of one length");
            return nullptr;
        }
        values[field] = static_cast<const float*>(PyArray_DATA(row));
    }
    try {
        std::vector<float>& bars = *self->bars;
        Reserve(&bars, static_cast<std::size_t>(count));
        for (npy_intp i = 0; i < count; ++i) {
            for (const float* row : values) bars.push_back(row[i]);
        }
    } catch (const std::bad_alloc&) {
        return PyErr_NoMemory();
    }
    if (count > 0) self->updated = false;
    Py_RETURN_NONE;
}

// _kept(): the bars kept, a float32 array of 3 rows (high, low, third); the
// caller holds the lock.
PyObject* Kept(PyObject* object, PyObject*) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    const std::vector<float>& bars = *self->bars;
    npy_intp shape[2] = {kFields, static_cast<npy_intp>(bars.size() / kFields)};
    PyObject* kept = PyArray_SimpleNew(2, shape, NPY_FLOAT);
    if (kept == nullptr) return nullptr;
    auto* out = static_cast<float*>(PyArray_DATA(reinterpret_cast<PyArrayObject*>(kept)));
    for (npy_intp i = 0; i < shape[1]; ++i) {
        for (npy_intp field = 0; field < kFields; ++field) {
            out[field * shape[1] + i] = bars[static_cast<std::size_t>(i * kFields + field)];
        }
    }
    return kept;
}

PyObject* GetHandle(PyObject* object, void*) {
    return PyLong_FromVoidPtr(reinterpret_cast<StreamBase*>(object)->stream);
}

PyObject* GetLock(PyObject* object, void*) {
    return NewReference(reinterpret_cast<PyObject*>(reinterpret_cast<StreamBase*>(object)->lock));
}

// _last_update: None, or the last bar's values before the last call when
// that was an update, a float32 array of 3.
PyObject* GetLastUpdate(PyObject* object, void*) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    if (!self->updated) return NewReference(Py_None);
    npy_intp shape = kFields;
    PyObject* values = PyArray_SimpleNew(1, &shape, NPY_FLOAT);
    if (values != nullptr) {
        std::memcpy(PyArray_DATA(reinterpret_cast<PyArrayObject*>(values)), self->lastUpdate,
                    sizeof self->lastUpdate);
    }
    return values;
}

int SetLastUpdate(PyObject* object, PyObject* value, void*) {
    auto* self = reinterpret_cast<StreamBase*>(object);
    if (value == nullptr || value == Py_None) {
        self->updated = false;
        return 0;
    }
    py::object values =
        py::reinterpret_steal<py::object>(PyArray_FROM_OTF(value, NPY_FLOAT, NPY_ARRAY_IN_ARRAY));
    if (!values) return -1;
    if (PyArray_SIZE(reinterpret_cast<PyArrayObject*>(values.ptr())) != kFields) {
        PyErr_SetString(PyExc_ValueError, "_last_update takes the 3 values of a bar");
        return -1;
    }
    std::memcpy(self->lastUpdate, PyArray_DATA(reinterpret_cast<PyArrayObject*>(values.ptr())),
                sizeof self->lastUpdate);
    self->updated = true;
    return 0;
}

template <typename Function>
PyCFunction Method(Function function) {
    return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(function));
}

PyMethodDef methods[] = {
    {"append", Method(Append), METH_FASTCALL | METH_KEYWORDS,
     "append($self, /, high, low, third=0.0)\n--\n\n"
     "Adds a bar after the last one; it is now the forming bar."},
    {"update_last", Method(UpdateLast), METH_FASTCALL | METH_KEYWORDS,
     "update_last($self, /, high, low, third=0.0)\n--\n\n"
     "New values for the forming bar. ValueError before any bar."},
    {"changes", Method(Changes), METH_NOARGS,
     "changes($self, /)\n--\n\nWhat the last `append` or `update_last` changed."},
    {"_reserve", Method(ReserveBars), METH_O, nullptr},
    {"_keep", Method(Keep), METH_FASTCALL, nullptr},
    {"_kept", Method(Kept), METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef properties[] = {
    {"_handle", GetHandle, nullptr, nullptr, nullptr},
    {"_lock", GetLock, nullptr, nullptr, nullptr},
    {"_last_update", GetLastUpdate, SetLastUpdate, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyType_Slot slots[] = {
    {Py_tp_new, reinterpret_cast<void*>(NewStream)},
    {Py_tp_dealloc, reinterpret_cast<void*>(FreeStream)},
    {Py_tp_methods, methods},
    {Py_tp_getset, properties},
    {Py_sq_length, reinterpret_cast<void*>(Length)},
    {Py_tp_doc, const_cast<char*>("The calls of a Stream for every bar, compiled.")},
    {0, nullptr},
};

PyType_Spec streamBaseDescription = {"strokeseg._extension.StreamBase", sizeof(StreamBase), 0,
                                     Py_TPFLAGS_DEFAULT | Py_TPFLAGS_BASETYPE, slots};

PyMethodDef lockMethods[] = {
    {"__enter__", Method(EnterLock), METH_NOARGS, nullptr},
    {"__exit__", Method(ExitLock), METH_FASTCALL, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyType_Slot lockSlots[] = {
    {Py_tp_new, reinterpret_cast<void*>(NewLock)},
    {Py_tp_dealloc, reinterpret_cast<void*>(FreeLock)},
    {Py_tp_methods, lockMethods},
    {Py_tp_doc, const_cast<char*>("The lock of a Stream, for with blocks.")},
    {0, nullptr},
};

PyType_Spec lockDescription = {"strokeseg._extension.StreamLock", sizeof(StreamLock), 0,
                               Py_TPFLAGS_DEFAULT, lockSlots};

}  // namespace

bool AddStreamBase(PyObject* module) {
    lockType = reinterpret_cast<PyTypeObject*>(PyType_FromSpec(&lockDescription));
    if (lockType == nullptr) return false;
    PyObject* type = PyType_FromSpec(&streamBaseDescription);
    return type != nullptr && PyModule_AddObject(module, "StreamBase", type) == 0;
}

}  // namespace strokeseg::python
