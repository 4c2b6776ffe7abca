#include "_host/variants.hpp"

#include <algorithm>
#include <memory>
#include <optional>

#include "_host/class.hpp"

namespace vexilon::host {
namespace {

/// What a function and its variants have in common.
struct Family {
    Signature signature;
    std::vector<Selector> selectors;
    std::vector<Variant> variants;
    const char* doc;
    MissingSelector missing;
};

/// Either one variant, with a body, or the function that chooses, with a table of them.
struct Function {
    std::shared_ptr<const Family> family;
    Variant::Body body = nullptr;
    Ref table = none();
};

/// What a NumPy array says of itself, which spares asking for its buffer.
struct Description {
    char kind;
    Index item_size;
    Index rank;
};

std::optional<Description> describe(const Ref& argument) {
    Ref ndarray;
    try {
        ndarray = import_type("numpy", "ndarray");
    } catch (const PythonError&) {
        if (!PyErr_ExceptionMatches(PyExc_ImportError) &&
            !PyErr_ExceptionMatches(PyExc_TypeError)) {
            discard_or_rethrow(PyExc_AttributeError);
        }
        PyErr_Clear();
        return std::nullopt;
    }
    if (!PyObject_TypeCheck(argument.get(), &as_type(ndarray))) return std::nullopt;

    const Ref dtype = argument.attr("dtype");
    const Index item_size = to_index(dtype.attr("itemsize"));
    return Description{dtype.attr("kind").str()[0], item_size, to_index(argument.attr("ndim"))};
}

bool converts(const Ref& argument, const Selector& selector, const ElementType& element) {
    try {
        const Buffer trial(argument,
                           {element, selector.rank, selector.contiguous, true, {.or_none = true}});
        return true;
    } catch (const PythonError&) {
        PyErr_Clear();
        return false;
    }
}

/// The element type that the argument of selector `which` has, if some variant takes it.
std::optional<ElementType> identify(const Family& family, std::size_t which, const Ref& argument) {
    const Selector& selector = family.selectors[which];
    const auto array = describe(argument);
    for (const Variant& variant : family.variants) {
        const ElementType& element = variant.elements[which];
        if (array && array->kind == static_cast<char>(element.kind) &&
            array->item_size == element.size && array->rank == selector.rank) {
            return element;
        }
    }
    for (const Variant& variant : family.variants) {
        const ElementType& element = variant.elements[which];
        if ((!array || array->item_size == element.size) && converts(argument, selector, element)) {
            return element;
        }
    }
    return std::nullopt;
}

Ref find_argument(const Family& family, const char* name, PyObject* args, PyObject* keywords) {
    const auto position = static_cast<Index>(family.signature.position(name));
    if (position < PyTuple_GET_SIZE(args)) return Ref::borrow(PyTuple_GET_ITEM(args, position));

    PyObject* value = keywords != nullptr ? PyDict_GetItemString(keywords, name) : nullptr;
    if (value == nullptr && family.missing == MissingSelector::wrong_count) {
        [[maybe_unused]] const Call binding(family.signature, args, keywords);  // which fails
    }
    require(value != nullptr, PyExc_TypeError, "Expected at least %d arguments",
            static_cast<int>(position + 1));
    return Ref::borrow(value);
}

const Variant& choose(const Family& family, PyObject* args, PyObject* keywords) {
    std::vector<const Variant*> candidates;
    candidates.reserve(family.variants.size());
    for (const Variant& variant : family.variants) candidates.push_back(&variant);

    bool any_identified = false;
    for (std::size_t which = 0; which < family.selectors.size(); ++which) {
        const char* name = family.selectors[which].parameter;
        const auto element = identify(family, which, find_argument(family, name, args, keywords));
        if (!element) continue;
        any_identified = true;
        std::erase_if(candidates, [&](const Variant* v) { return v->elements[which] != *element; });
    }
    require(any_identified && !candidates.empty(), PyExc_TypeError, "No matching signature found");
    require(candidates.size() == 1, PyExc_TypeError, "Function call with ambiguous argument types");
    return *candidates.front();
}

PyObject* call_function(PyObject* self, PyObject* args, PyObject* keywords) {
    const Function& function = record_of<Function>(self);
    const Family& family = *function.family;
    const char* routine = family.signature.name.c_str();
    if (function.body != nullptr) {
        return respond(routine,
                       [&] { return function.body(Call(family.signature, args, keywords)); });
    }

    Ref variant;
    const bool chosen = guarded(
        routine, [&] { variant = function.table[choose(family, args, keywords).key.c_str()]; });
    return chosen ? PyObject_Call(variant.get(), args, keywords) : nullptr;
}

std::string key_word(const Ref& item) {
    return (PyType_Check(item.get()) ? item.attr("__name__") : item).str();
}

PyObject* index_function(PyObject* self, PyObject* index) {
    const Function& function = record_of<Function>(self);
    return respond(function.family->signature.name.c_str(), [&] {
        require(!function.table.is_none(), PyExc_TypeError, "Function is not fused");
        const Ref given = Ref::borrow(index);
        std::string key;
        for (const Ref& item : PyTuple_Check(index) ? given : make_tuple({given})) {
            key += key_word(item) + "|";
        }
        if (!key.empty()) key.pop_back();
        return function.table[Ref::steal(PyUnicode_FromStringAndSize(key.data(), std::ssize(key)))];
    });
}

Ref name(const Function& function) { return function.family->signature.name.c_str(); }
Ref home(const Function& /*function*/) { return module_name(); }
Ref code(const Function& function) { return function.family->signature.code; }
Ref defaults(const Function& function) { return function.family->signature.defaults; }

Ref doc(const Function& function) {
    return function.family->doc != nullptr ? Ref(function.family->doc) : none();
}

Ref define_function_type() {
    static PyMappingMethods mapping{nullptr, index_function, nullptr};
    Class<Function> type("typed_function");
    type.property<name>("__name__")
        .property<name>("__qualname__")
        .property<home>("__module__")
        .property<doc>("__doc__")
        .property<code>("__code__")
        .property<defaults>("__defaults__")
        .property<&Function::table>("__signatures__");
    type.slots().tp_new = nullptr;
    type.slots().tp_call = call_function;
    type.slots().tp_as_mapping = &mapping;
    return type.finish();
}

Ref make_function(Function function) {
    static PyTypeObject& type = as_type(define_function_type());
    Ref object = Class<Function>::create(type);
    record_of<Function>(object.get()) = std::move(function);
    return object;
}

}  // namespace

void def_variants(const Module& module, std::string_view signature, std::vector<Selector> selectors,
                  std::vector<Variant> variants, const char* doc, MissingSelector missing) {
    const auto family = std::make_shared<const Family>(
        Family{Signature(signature), std::move(selectors), std::move(variants), doc, missing});
    const Ref table = make_dict();
    for (const Variant& variant : family->variants) {
        table.set_item(variant.key.c_str(), make_function({family, variant.body}));
    }
    module.set(family->signature.name.c_str(), make_function({family, nullptr, table}));
}

}  // namespace vexilon::host
