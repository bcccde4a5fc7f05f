// A task ("INTERVAL_COMPACTION_MANAGER", row 514, main thread) that compacts the movable-memory
// heaps once per frame: it locks every added heap, runs one pass on each, then unlocks them
// all. One instance at a time: a second one, or destroying one that is not published, stops
// the program. Main thread only.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Common/TaskNode.h>
#include <Kiva/Engine/Memory/Object.h>

namespace Varn::Kiva::Engine::Memory::Alternative {
class ISpace;
}

namespace Varn::Kiva::Engine::Fw::Framework::Memory {

using MovableHeap = ::Varn::Kiva::Engine::Memory::Alternative::ISpace;

class CompactionManager : public ::Varn::Kiva::Engine::Memory::Object {
public:
    static constexpr std::uint32_t kMaxHeaps = 8;

    CompactionManager();
    ~CompactionManager() override;

    // Adds the node to the published task table; false when there is none.
    bool Register();
    // Unlinks the node under the table's lock.
    void Unregister();
    // Appends the heap (again when already present); null is ignored. False when full.
    bool AddHeap(MovableHeap* heap);
    // Removes the first entry equal to heap, keeping the order; anything else changes nothing.
    void RemoveHeap(MovableHeap* heap);
    std::uint32_t GetHeapCount() const { return heapCount_; }
    MovableHeap* GetHeap(std::uint32_t index) const { return index < heapCount_ ? heaps_[index] : nullptr; }
    const ::Varn::Kiva::Engine::Common::TaskNode& GetTaskNode() const { return taskNode_; }

private:
    void Compact();

    ::Varn::Kiva::Engine::Common::TaskNode taskNode_;
    MovableHeap* heaps_[kMaxHeaps] = {};
    std::uint32_t heapCount_ = 0;
    bool alternate_ = false;
};

CompactionManager* GetCompactionManager();

}  // namespace Varn::Kiva::Engine::Fw::Framework::Memory
