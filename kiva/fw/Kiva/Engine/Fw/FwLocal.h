// Private to kiva/fw: the one-time note that a service the framework would call does not
// exist in this build yet.
#pragma once
#include <atomic>

namespace Varn::Kiva::Engine::Common {
struct TaskNode;
}

namespace Varn::Kiva::Engine::Fw::Framework::Detail {

// Sends text to the engine log at the information level the first time flag is clear.
void LogAbsentOnce(std::atomic<bool>& flag, const char* text);

// Adds the nodes to the published task table in order; false when there is no table.
bool AddTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count);
// Unlinks the nodes under the table's lock (without a table, just unlinks them).
void UnlinkTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count);

}  // namespace Varn::Kiva::Engine::Fw::Framework::Detail
