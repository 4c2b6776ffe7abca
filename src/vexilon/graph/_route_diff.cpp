// Paths along which the values change least.
#include <cmath>

#include "_host/host.hpp"
#include "graph/heap.hpp"
#include "graph/mcp.hpp"

namespace vexilon::graph {
namespace {

using namespace host;

struct MCP_Diff : MCP {};

Kept base_class;
MCP::Methods diff_methods;

constexpr const char* diff_doc = R"(MCP_Diff(costs, offsets=None, fully_connected=True)

Minimum-cost paths where a step costs the absolute difference between its two nodes.

The length of a step does not count, and a start point costs nothing. See `MCP` for the parameters.
)";

constexpr const char* init_doc = R"(__init__(costs, offsets=None, fully_connected=True)

See class documentation.)";

FLOAT_T difference_cost(MCP&, FLOAT_T old_cost, FLOAT_T new_cost, FLOAT_T /*offset_length*/) {
    return std::abs(old_cost - new_cost);
}

void initialise_diff(MCP& self, const Call& call) {
    const Ref base_init = base_class.get().attr("__init__");
    base_init(instance_of(self), call["costs"], call["offsets"], call["fully_connected"]);
    self.count_start_cost = false;
}

}  // namespace

VEXILON_MODULE("vexilon.graph", _route_diff, module) {
    const Ref base = import_class("vexilon.graph._costpath", "MCP", instance_size<MCP>);
    diff_methods = *static_cast<const MCP::Methods*>(published_method_table(base));
    diff_methods._travel_cost = difference_cost;
    base_class.keep(base);
    Class<MCP_Diff>("MCP_Diff", diff_doc)
        .base(base)
        .subclassable()
        .init<initialise_diff>("__init__(costs, offsets=None, fully_connected=True)", init_doc)
        .publish(&diff_methods)
        .add_to(module);

    import_heap_classes();
    module.check_numpy_types();
    module.import_nearest("_costpath", "_costpath");
}

}  // namespace vexilon::graph
