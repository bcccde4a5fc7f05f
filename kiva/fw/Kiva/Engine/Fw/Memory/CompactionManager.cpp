/*
 * Keeps a fixed-size list of heaps and a task node through which the task table calls Compact.
 * Construction publishes the manager and prepares the node, Register links it into the table, and
 * the destructor unlinks it again. Heaps are held by pointer and not owned, so a heap must be
 * removed before it is destroyed, or the next pass would use a dead pointer.
 */
#include <Kiva/Engine/Common/TaskScheduler.h>
#include <Kiva/Engine/Common/TaskTable.h>
#include <Kiva/Engine/Fw/Memory/CompactionManager.h>
#include <Kiva/Engine/Fw/TaskRows.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <plat/os/Process.h>

namespace Varn::Kiva::Engine::Fw::Framework::Memory {
namespace {

CompactionManager* gManager = nullptr;

::Varn::Kiva::Engine::Common::TaskTable* PublishedTable() {
    ::Varn::Kiva::Engine::Common::TaskScheduler* scheduler = ::Varn::Kiva::Engine::Common::GetTaskScheduler();
    return scheduler ? scheduler->GetTable() : nullptr;
}

}  // namespace

CompactionManager::CompactionManager() {
    if (gManager) plat::os::fatal("[CompactionManager] a second compaction manager was created");
    gManager = this;
    taskNode_.Set<&CompactionManager::Compact>(this, INTERVAL_COMPACTION_MANAGER,
                                               ::Varn::Kiva::Engine::Common::kMainThreadSlot,
                                               "INTERVAL_COMPACTION_MANAGER");
}

CompactionManager::~CompactionManager() {
    if (gManager != this)
        plat::os::fatal("[CompactionManager] destroying a compaction manager that is not published");
    // The node is a member, so it must leave the table before this object's memory goes away.
    Unregister();
    gManager = nullptr;
}

CompactionManager* GetCompactionManager() {
    return gManager;
}

bool CompactionManager::Register() {
    alternate_ = false;
    ::Varn::Kiva::Engine::Common::TaskTable* table = PublishedTable();
    if (!table) {
        ::Varn::Kiva::Engine::EngineLog("[CompactionManager] no task table: compaction not registered\n", 1);
        return false;
    }
    return table->AddTask(&taskNode_);
}

void CompactionManager::Unregister() {
    ::Varn::Kiva::Engine::Common::TaskTable* table = PublishedTable();
    if (!table) {
        // Without a table there is no lock to take, but the node is still unlinked.
        taskNode_.Unlink();
        return;
    }
    table->Lock();
    taskNode_.Unlink();
    table->Unlock();
}

bool CompactionManager::AddHeap(MovableHeap* heap) {
    if (!heap) return true;
    if (heapCount_ == kMaxHeaps) {
        ::Varn::Kiva::Engine::EngineLog("[CompactionManager] heap list full: heap not added\n", 1);
        return false;
    }
    heaps_[heapCount_++] = heap;
    return true;
}

void CompactionManager::RemoveHeap(MovableHeap* heap) {
    if (!heap) return;
    for (std::uint32_t i = 0; i < heapCount_; ++i) {
        if (heaps_[i] != heap) continue;
        // Closes the gap so that entries 0 to heapCount_ - 1 stay non-null: removing B from A, B,
        // C leaves A, C, null and a count of 2.
        for (std::uint32_t j = i + 1; j < heapCount_; ++j) heaps_[j - 1] = heaps_[j];
        heaps_[--heapCount_] = nullptr;
        return;
    }
}

void CompactionManager::Compact() {
    // Every heap stays locked for the whole step, so a move in one heap never meets a
    // half-compacted other heap.
    for (std::uint32_t i = 0; i < heapCount_; ++i) heaps_[i]->Lock();
    for (std::uint32_t i = 0; i < heapCount_; ++i) {
        if (alternate_)
            heaps_[i]->CompactAlternating();
        else
            heaps_[i]->CompactLow();
    }
    // The list must be the same here as in the locking loop, or a heap would stay locked.
    for (std::uint32_t i = 0; i < heapCount_; ++i) heaps_[i]->Unlock();
}

}  // namespace Varn::Kiva::Engine::Fw::Framework::Memory
