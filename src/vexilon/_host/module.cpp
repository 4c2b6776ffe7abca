#include "_host/module.hpp"

#include <cstring>

namespace vexilon::host {
namespace {

constexpr const char* entry_point_table = "__entry_points__";

/// Set during start-up and never released: no extension module is ever unloaded.
struct {
    const char* name = "vexilon";
    PyObject* globals = nullptr;
    PyObject* builtins = nullptr;
    PyTypeObject* ndarray = nullptr;
    PyModuleDef definition{};
} state;

void warn_of_other_interpreter() {
    const std::string built =
        std::to_string(PY_MAJOR_VERSION) + "." + std::to_string(PY_MINOR_VERSION);
    const std::string_view version = Py_GetVersion();
    const std::string running(version.substr(0, version.find('.', version.find('.') + 1)));
    if (running == built) return;
    checked(PyErr_WarnFormat(
        PyExc_RuntimeWarning, 1,
        "compiletime version %s of module '%.100s' does not match runtime version %s",
        built.c_str(), state.name, running.c_str()));
}

Ref create_module() {
    // The interpreter supplies the package, so the name follows it wherever it is installed.
    const char* short_name = std::strrchr(state.name, '.') + 1;
    if (state.definition.m_name == nullptr) {
        state.definition = {PyModuleDef_HEAD_INIT, short_name, nullptr, -1, {}, {}, {}, {}, {}};
    }
    Ref module = Ref::steal(PyModule_Create(&state.definition));
    state.globals = module.attr("__dict__").release();
    return module;
}

/// Enters a module in `sys.modules` while it starts. A failed start-up is withdrawn again, or the
/// next import would succeed with half a module.
class Registration {
public:
    explicit Registration(const Ref& module) {
        if (PyDict_GetItem(PyImport_GetModuleDict(), key_.get()) != nullptr) return;
        checked(PyDict_SetItem(PyImport_GetModuleDict(), key_.get(), module.get()));
        provisional_ = true;
    }

    ~Registration() {
        if (!provisional_) return;
        const SuspendedError suspended;
        PyDict_DelItem(PyImport_GetModuleDict(), key_.get());
    }

    void keep() { provisional_ = false; }

private:
    Ref key_ = state.name;
    bool provisional_ = false;
};

void run_start_up(const Ref& object, bool is_main, void (*body)(const Module&)) {
    const Module module(object);
    const Ref builtins = import_module("builtins");
    state.builtins = builtins.attr("__dict__").release();
    module.set("__builtins__", builtins);
    if (is_main) module.set("__name__", "__main__");

    Registration registration(object);
    body(module);
    module.set("__test__", make_dict());
    registration.keep();
}

}  // namespace

const char* module_name() noexcept { return state.name; }

Ref builtin(const char* name) {
    PyObject* value = PyDict_GetItemString(state.builtins, name);
    if (value == nullptr) raise(PyExc_NameError, "name '%U' is not defined", Ref(name).get());
    return Ref::borrow(value);
}

Ref global(const char* name) {
    PyObject* value = PyDict_GetItemString(state.globals, name);
    return value != nullptr ? Ref::borrow(value) : builtin(name);
}

PyTypeObject& ndarray_type() {
    require(state.ndarray != nullptr, PyExc_SystemError, "NumPy's types are not bound");
    return *state.ndarray;
}

bool assertions_enabled() {
    static const bool enabled = !import_module("sys").attr("flags").attr("optimize").truth();
    return enabled;
}

Ref import_module(const char* dotted_name) {
    return Ref::steal(PyImport_ImportModule(dotted_name));
}

Ref import_type(const char* module, const char* name) {
    Ref type = import_module(module).attr(name);
    require(PyType_Check(type.get()), PyExc_TypeError, "%.200s.%.200s is not a type object", module,
            name);
    return type;
}

Module::Module(Ref object) : object_(std::move(object)), package_(object_.attr("__name__").str()) {
    const auto dot = package_.rfind('.');
    package_.resize(dot != std::string::npos ? dot : 0);
}

void Module::check_builtins(std::initializer_list<const char*> names) const {
    for (const char* name : names) builtin(name);
}

void Module::check_numpy_types() const {
    import_type("builtins", "type");
    for (const char* name : {"dtype", "flatiter", "broadcast"}) import_type("numpy", name);
    state.ndarray = reinterpret_cast<PyTypeObject*>(import_type("numpy", "ndarray").release());
    import_type("numpy", "ufunc");
}

void Module::import_nearest(const char* name, const char* alias) const {
    try {
        set(alias, import_module((package_ + "." + name).c_str()));
    } catch (const PythonError&) {
        discard_or_rethrow(PyExc_ImportError);
        set(alias, import_module(name));
    }
}

void Module::import_from(std::string_view source, const char* name, const char* alias) const {
    const std::size_t level = std::min(source.find_first_not_of('.'), source.size());
    const Ref scope = make_dict();
    scope.set_item("__package__", package_.c_str());
    const Ref module = Ref::steal(
        PyImport_ImportModuleLevel(std::string(source.substr(level)).c_str(), scope.get(), nullptr,
                                   make_tuple({name}).get(), static_cast<int>(level)));
    try {
        set(alias != nullptr ? alias : name, module.attr(name));
    } catch (const PythonError&) {
        discard_or_rethrow(PyExc_AttributeError);
        raise(PyExc_ImportError, "cannot import name %S", Ref(name).get());
    }
}

void Module::add_function(PyMethodDef* method) const {
    set(method->ml_name,
        Ref::steal(PyCFunction_NewEx(method, object_.get(), Ref(state.name).get())));
}

void Module::publish(const char* key, const char* signature, void* function) const {
    if (PyDict_GetItemString(state.globals, entry_point_table) == nullptr) {
        set(entry_point_table, make_dict());
    }
    object_.attr(entry_point_table)
        .set_item(key, Ref::steal(PyCapsule_New(function, signature, nullptr)));
}

void* Module::bind(const char* module, const char* key, const char* signature) {
    const Ref table = import_module(module).attr(entry_point_table);
    PyObject* capsule = PyDict_GetItemString(table.get(), key);
    require(capsule != nullptr, PyExc_ImportError,
            "%.200s does not export expected C function %.200s", module, key);
    if (PyCapsule_IsValid(capsule, signature) == 0) {
        const char* found = PyCapsule_CheckExact(capsule) ? PyCapsule_GetName(capsule) : nullptr;
        raise(PyExc_TypeError,
              "C function %.200s.%.200s has wrong signature (expected %.500s, got %.500s)", module,
              key, signature, found != nullptr ? found : "none");
    }
    return PyCapsule_GetPointer(capsule, signature);
}

PyObject* start_module(const char* dotted_name, bool is_main, void (*body)(const Module&)) {
    state.name = dotted_name;
    Ref module;
    try {
        warn_of_other_interpreter();
        module = create_module();
        run_start_up(module, is_main, body);
        return module.release();
    } catch (const std::exception&) {
        translate_exception();
        if (PyErr_Occurred() == nullptr) PyErr_Format(PyExc_ImportError, "init %s", dotted_name);
        if (!module.is_null()) add_traceback_entry("init ", "");
        return nullptr;
    }
}

}  // namespace vexilon::host
