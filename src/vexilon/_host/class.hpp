// Extension classes. An instance is the interpreter's header followed by a C++ record, which is
// value-initialised when the instance is made and destroyed with it.
//
// The record of a derived class derives, singly and without virtual functions, from its base's.
#pragma once

#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "_host/array.hpp"
#include "_host/function.hpp"
#include "_host/module.hpp"

namespace vexilon::host {

template <class Record>
inline constexpr Index instance_size = sizeof(PyObject) + sizeof(Record);

/// The record of an instance of a class made for Record, or of a subclass.
template <class Record>
Record& record_of(PyObject* instance) {
    static_assert(alignof(Record) <= sizeof(PyObject) && !std::is_polymorphic_v<Record>);
    return *reinterpret_cast<Record*>(instance + 1);
}

/// The instance that a record lives in.
template <class Record>
Ref instance_of(Record& record) {
    return Ref::borrow(reinterpret_cast<PyObject*>(&record) - 1);
}

inline PyTypeObject& as_type(const Ref& type) {
    return *reinterpret_cast<PyTypeObject*>(type.get());
}

/// Shows the garbage collector what a record holds. A record takes part in collection by having
/// a member `void each_reference(Collector& collect)` that passes it every Ref and Array.
class Collector {
public:
    /// Without `visit`, it drops the references instead.
    explicit Collector(visitproc visit = nullptr, void* context = nullptr)
        : visit_(visit), context_(context) {}

    void operator()(Ref& ref) {
        if (visit_ == nullptr)
            ref = none();
        else
            visit(ref.get());
    }

    template <class AnyView>
    void operator()(BasicArray<AnyView>& array) {
        if (visit_ == nullptr)
            array = {};
        else
            visit(array.exporter());
    }

    int status() const { return status_; }

private:
    void visit(PyObject* object) {
        if (status_ == 0 && object != nullptr) status_ = visit_(object, context_);
    }

    visitproc visit_;
    void* context_;
    int status_ = 0;
};

/// The part of Class that does not depend on the record.
class ClassBuilder {
public:
    /// Completes the class without naming it in the module.
    Ref finish();

    /// Completes the class and binds it in the module.
    Ref add_to(const Module& module);

    /// For protocols that Class has no word for.
    PyTypeObject& slots() { return definition_->type; }

protected:
    ClassBuilder(const char* name, const char* doc, Index size);

    /// Like the module itself, this stays for the life of the process.
    struct Definition {
        PyTypeObject type{};
        std::string dotted_name;
        std::vector<PyMethodDef> methods;
        std::vector<PyGetSetDef> properties;
        wrapperbase init_wrapper{};
    };

    const char* name_;
    Definition* definition_;
    const char* init_doc_ = nullptr;
    const void* method_table_ = nullptr;
};

/// Describes a class, call by call. Bodies take the record and, where they have arguments, a Call.
template <class Record>
class Class : public ClassBuilder {
public:
    explicit Class(const char* name, const char* doc = nullptr)
        : ClassBuilder(name, doc, instance_size<Record>) {
        slots().tp_new = [](PyTypeObject* type, PyObject*, PyObject*) {
            return respond("__new__", [&] { return create(*type); });
        };
        slots().tp_dealloc = destroy;
        if constexpr (collected) {
            slots().tp_flags |= Py_TPFLAGS_HAVE_GC;
            slots().tp_traverse = [](PyObject* self, visitproc visit, void* context) {
                return collect(self, Collector(visit, context));
            };
            slots().tp_clear = [](PyObject* self) { return collect(self, Collector()); };
        }
    }

    /// A new instance with a fresh record, on which no Python-level step has run.
    static Ref create(PyTypeObject& type) {
        static_assert(std::is_nothrow_default_constructible_v<Record>);
        Ref self = Ref::steal(type.tp_alloc(&type, 0));
        attach_table(*new (&record_of<Record>(self.get())) Record());
        return self;
    }

    /// Whether `callable` is the method defined with Body, bound to some instance.
    template <auto Body>
    static bool is_method(const Ref& callable) {
        return Trampoline<&invoke<Body>>::is_behind(callable);
    }

    Class& base(const Ref& type) {
        slots().tp_base = reinterpret_cast<PyTypeObject*>(Ref(type).release());
        return *this;
    }

    Class& subclassable() {
        slots().tp_flags |= Py_TPFLAGS_BASETYPE;
        return *this;
    }

    /// A step that sees the constructor's arguments once, before any `__init__`. It fills the
    /// record before there is an instance, so no finaliser ever meets one that it left half done.
    template <auto Body>
    Class& on_new(std::string_view signature) {
        using Entry = Trampoline<&construct<Body>>;
        Entry::signature = new Signature(signature, name_);
        slots().tp_new = [](PyTypeObject* type, PyObject* args, PyObject* keywords) {
            return Entry::general(reinterpret_cast<PyObject*>(type), args, keywords);
        };
        return *this;
    }

    template <auto Body>
    Class& init(std::string_view signature, const char* doc = nullptr) {
        using Entry = Trampoline<&invoke<Body>>;
        Entry::signature = new Signature(signature, name_);
        slots().tp_init = [](PyObject* self, PyObject* args, PyObject* keywords) {
            PyObject* result = Entry::general(self, args, keywords);
            Py_XDECREF(result);
            return result != nullptr ? 0 : -1;
        };
        init_doc_ = doc;
        return *this;
    }

    template <auto Body>
    Class& def(std::string_view signature, const char* doc = nullptr) {
        definition_->methods.push_back(*Trampoline<&invoke<Body>>::define(signature, doc, name_));
        return *this;
    }

    /// A read-only attribute. `Get` is a function of the record or a pointer to one of its members.
    template <auto Get>
    Class& property(const char* name) {
        const getter get = [](PyObject* self, void* routine) {
            return respond(static_cast<const char*>(routine),
                           [&] { return Ref(std::invoke(Get, record_of<Record>(self))); });
        };
        char* text = const_cast<char*>(name);  // not const before Python 3.7
        definition_->properties.push_back({text, get, nullptr, nullptr, text});
        return *this;
    }

    template <auto Body>
    Class& str() {
        slots().tp_str = [](PyObject* self) {
            return respond("__str__", [&] { return Body(record_of<Record>(self)); });
        };
        return *this;
    }

    /// Publishes the table of native methods to modules that use or derive from the class.
    /// If the record has a member `methods`, that points to the table in every new instance; so
    /// classes with different tables need different record types.
    Class& publish(const void* method_table) {
        published_table_ = method_table_ = method_table;
        return *this;
    }

private:
    static inline const void* published_table_ = nullptr;

    static constexpr bool collected =
        requires(Record record, Collector collect) { record.each_reference(collect); };

    template <auto Body>
    static auto invoke(PyObject* self, const Call& call) {
        if constexpr (std::is_invocable_v<decltype(Body), Record&>) {
            return std::invoke(Body, record_of<Record>(self));
        } else {
            return Body(record_of<Record>(self), call);
        }
    }

    template <auto Body>
    static Ref construct(PyObject* type, const Call& call) {
        Record record{};
        attach_table(record);
        Body(record, call);
        Ref self = create(*reinterpret_cast<PyTypeObject*>(type));
        record_of<Record>(self.get()) = std::move(record);
        return self;
    }

    static void attach_table([[maybe_unused]] Record& record) {
        if constexpr (requires { record.methods; }) {
            record.methods = static_cast<decltype(record.methods)>(published_table_);
        }
    }

    static int collect(PyObject* self, Collector collector) {
        record_of<Record>(self).each_reference(collector);
        return collector.status();
    }

    static void destroy(PyObject* self) {
        if constexpr (collected) PyObject_GC_UnTrack(self);
        record_of<Record>(self).~Record();
        Py_TYPE(self)->tp_free(self);
    }
};

/// A class of another module, whose instances must have exactly `size` bytes.
Ref import_class(const char* module, const char* name, Index size);

/// The table of native methods that a class has published.
const void* published_method_table(const Ref& type);

}  // namespace vexilon::host
