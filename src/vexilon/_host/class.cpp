#include "_host/class.hpp"

namespace vexilon::host {
namespace {

constexpr const char* method_table_key = "__method_table__";

}  // namespace

ClassBuilder::ClassBuilder(const char* name, const char* doc, Index size)
    : name_(name), definition_(new Definition) {
    definition_->dotted_name = std::string(module_name()) + "." + name;

    const PyVarObject header[] = {PyVarObject_HEAD_INIT(nullptr, 0)};
    PyTypeObject& type = slots();
    type.ob_base = header[0];
    type.tp_name = definition_->dotted_name.c_str();
    type.tp_doc = doc;
    type.tp_basicsize = size;
    type.tp_flags = Py_TPFLAGS_DEFAULT;
}

Ref ClassBuilder::finish() {
    PyTypeObject& type = slots();
    definition_->methods.emplace_back();
    definition_->properties.emplace_back();
    type.tp_methods = definition_->methods.data();
    type.tp_getset = definition_->properties.data();
    checked(PyType_Ready(&type));

    const Ref dict = Ref::borrow(type.tp_dict);
    if (init_doc_ != nullptr) {
        // All classes share the text of `__init__`, unless its descriptor gets a record of its own.
        auto* descriptor = reinterpret_cast<PyWrapperDescrObject*>(dict["__init__"].get());
        definition_->init_wrapper = *descriptor->d_base;
        definition_->init_wrapper.doc = const_cast<char*>(init_doc_);  // not const before 3.7
        descriptor->d_base = &definition_->init_wrapper;
    }
    if (method_table_ != nullptr) {
        dict.set_item(method_table_key, Ref::steal(PyCapsule_New(const_cast<void*>(method_table_),
                                                                 nullptr, nullptr)));
    }
    PyType_Modified(&type);
    return builtin_type(type);
}

Ref ClassBuilder::add_to(const Module& module) {
    Ref type = finish();
    module.set(name_, type);
    return type;
}

Ref import_class(const char* module, const char* name, Index size) {
    Ref type = import_type(module, name);
    require(as_type(type).tp_basicsize == size, PyExc_ValueError,
            "%.200s.%.200s has the wrong size, try recompiling", module, name);
    return type;
}

const void* published_method_table(const Ref& type) {
    const Ref capsule = type.attr("__dict__")[method_table_key];
    const void* table = PyCapsule_GetPointer(capsule.get(), nullptr);
    throw_if_pending();
    require(table != nullptr, PyExc_RuntimeError, "invalid vtable found for imported type");
    return table;
}

}  // namespace vexilon::host
