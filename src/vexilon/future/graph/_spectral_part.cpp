// Helpers for normalised cuts of weighted graphs.
#include <cstdint>

#include "_host/host.hpp"
#include "future/graph/cuts.hpp"

namespace vexilon::future {
namespace {

using namespace host;

Ref argmin2(const Call& call) {
    const auto values = call.strided<double, 1>("array", {.or_none = true});
    return second_minimum(values, to_real(np("inf")));
}

constexpr const char* cut_cost_doc = R"(Return the total weight of the edges that cross a cut.

Parameters
----------
cut : bool array
    The side of each node.
W : sparse matrix in compressed columns, with int32 indices
    The symmetric matrix of weights.
)";

Ref cut_cost(const Call& call) {
    const Array<const std::uint8_t, 1> sides(np("array")(call.not_none("cut")), {.any_kind = true});
    const Ref matrix = call.not_none("W");
    const StridedArray<const std::int32_t, 1> indices(matrix.attr("indices"));
    const StridedArray<const std::int32_t, 1> indptr(matrix.attr("indptr"));
    const StridedArray<const double, 1> data(
        matrix.attr("data").attr("astype").call({np("double")}, {{"copy", false}}));
    const Ref shape = matrix.attr("shape");
    to_integer<Index>(shape[0]);
    const auto columns = to_integer<Index>(shape[1]);

    return crossing_weight({columns, indices, indptr, data}, sides) * 0.5;  // each is stored twice
}

}  // namespace

VEXILON_MODULE("vexilon.future.graph", _spectral_part, module) {
    module.check_numpy_types();
    module.import_numpy();
    module.def<argmin2>("argmin2(array, /)",
                        "Return the index of the second smallest distinct value.");
    module.def<cut_cost>("cut_cost(cut, W)", cut_cost_doc);
}

}  // namespace vexilon::future
