#include "_host/memory_view.hpp"

#include <utility>

#include "_host/class.hpp"

namespace vexilon::host {
namespace {

struct MemoryView {
    Ref base;
    Ref region;  // a NumPy view of `base`, which knows the layout and exports the buffer

    void each_reference(Collector& collect) {
        collect(base);
        collect(region);
    }
};

Ref make_view(MemoryView view);

Ref shape(const MemoryView& view) { return view.region.attr("shape"); }
Ref strides(const MemoryView& view) { return view.region.attr("strides"); }
Ref ndim(const MemoryView& view) { return view.region.attr("ndim"); }
Ref itemsize(const MemoryView& view) { return view.region.attr("itemsize"); }
Ref nbytes(const MemoryView& view) { return view.region.attr("nbytes"); }
Ref size(const MemoryView& view) { return view.region.attr("size"); }
Ref transpose(const MemoryView& view) { return make_view({view.base, view.region.attr("T")}); }

/// -1 says that an axis holds its elements themselves, not pointers to them.
Ref suboffsets(const MemoryView& view) { return make_tuple({-1}) * ndim(view); }

Ref copy(const MemoryView& view) { return memory_view(view.region.attr("copy")("C")); }
Ref copy_fortran(const MemoryView& view) { return memory_view(view.region.attr("copy")("F")); }
Ref is_c_contig(const MemoryView& view) { return view.region.attr("flags")["C"]; }
Ref is_f_contig(const MemoryView& view) { return view.region.attr("flags")["F"]; }

int get_buffer(PyObject* self, Py_buffer* buffer, int flags) {
    return PyObject_GetBuffer(record_of<MemoryView>(self).region.get(), buffer, flags);
}

Ref define_view_type() {
    static PyBufferProcs protocol{get_buffer, nullptr};
    Class<MemoryView> type("memoryview");
    type.property<shape>("shape")
        .property<strides>("strides")
        .property<suboffsets>("suboffsets")
        .property<ndim>("ndim")
        .property<itemsize>("itemsize")
        .property<nbytes>("nbytes")
        .property<size>("size")
        .property<&MemoryView::base>("base")
        .property<transpose>("T")
        .def<copy>("copy()")
        .def<copy_fortran>("copy_fortran()")
        .def<is_c_contig>("is_c_contig()")
        .def<is_f_contig>("is_f_contig()");
    type.slots().tp_new = nullptr;
    type.slots().tp_as_buffer = &protocol;
    return type.finish();
}

Ref make_view(MemoryView view) {
    // Not a guarded static: defining the type runs Python code, which may let another thread in,
    // and that one would wait for the guard with the interpreter lock held.
    static PyTypeObject* type = nullptr;
    if (type == nullptr) type = &as_type(define_view_type());
    Ref object = Class<MemoryView>::create(*type);
    record_of<MemoryView>(object.get()) = std::move(view);
    return object;
}

}  // namespace

Ref memory_view(const Ref& array, const Ref& region) { return make_view({array, array[region]}); }

}  // namespace vexilon::host
