#include "_host/function.hpp"

#include <string>

namespace vexilon::host {
namespace {

/// The interpreter takes a leading "signature\n--\n\n" off the text and gives it to `inspect`.
std::string with_text_signature(const Signature& signature, std::string_view text,
                                const char* doc) {
    std::string result(text);
    if (signature.qualified_name != signature.name) {
        result.insert(signature.name.size() + 1,
                      signature.parameters.empty() ? "$self" : "$self, ");
    }
    return result + "\n--\n\n" + (doc != nullptr ? doc : "");
}

}  // namespace

PyMethodDef* define_method(const Signature& signature, std::string_view text, const char* doc,
                           PyCFunction simple, PyCFunctionWithKeywords general) {
    struct Definition {
        std::string doc;
        PyMethodDef method;
    };
    auto* definition = new Definition{with_text_signature(signature, text, doc), {}};

    PyMethodDef& method = definition->method;
    method = {signature.name.c_str(), simple, METH_NOARGS, definition->doc.c_str()};
    if (signature.positional_only) {
        method.ml_flags = METH_O;
    } else if (!signature.parameters.empty()) {
        method.ml_flags = METH_VARARGS | METH_KEYWORDS;
        method.ml_meth = reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(general));
    }
    return &method;
}

}  // namespace vexilon::host
