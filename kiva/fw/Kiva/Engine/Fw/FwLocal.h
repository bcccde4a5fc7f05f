// Private to kiva/fw: linking the framework's own task nodes into the published table.
#pragma once

namespace Varn::Kiva::Engine::Common {
struct TaskNode;
}

namespace Varn::Kiva::Engine::Fw::Framework::Detail {

// Adds the nodes to the published task table in order; false when there is no table.
bool AddTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count);
// Unlinks the nodes under the table's lock (without a table, just unlinks them).
void UnlinkTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Detail
