/*
 * Links arrays of task nodes into the current scheduler's table and takes them out again.
 */
#include <Kiva/Engine/Fw/FwLocal.h>

#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>

namespace Varn::Kiva::Engine::Fw::Framework::Detail {

namespace {
::Varn::Kiva::Engine::Common::TaskTable* PublishedTable() {
    ::Varn::Kiva::Engine::Common::TaskScheduler* scheduler = ::Varn::Kiva::Engine::Common::GetTaskScheduler();
    return scheduler ? scheduler->GetTable() : nullptr;
}
}  // namespace

bool AddTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count) {
    ::Varn::Kiva::Engine::Common::TaskTable* table = PublishedTable();
    // False means that no node was added; there is no partial result.
    if (!table) return false;
    for (unsigned i = 0; i < count; ++i) table->AddTask(&nodes[i]);
    return true;
}

void UnlinkTaskNodes(::Varn::Kiva::Engine::Common::TaskNode* nodes, unsigned count) {
    ::Varn::Kiva::Engine::Common::TaskTable* table = PublishedTable();
    // The lock spans the whole loop, so no other holder of it sees the array half unlinked. Owners
    // may call this from their destructors after the scheduler has gone.
    if (table) table->Lock();
    for (unsigned i = 0; i < count; ++i) nodes[i].Unlink();
    if (table) table->Unlock();
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Detail
