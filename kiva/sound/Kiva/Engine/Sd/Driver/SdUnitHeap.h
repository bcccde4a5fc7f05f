// A pool of equal units in one block of the sound library's space, chained into a free list
// in address order. Take pops the head (null when empty), Give pushes a unit back. With the
// lock flag both run under the heap's own lock. A heap whose block cannot be had has no
// units: every Take answers null.
#pragma once
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class SdUnitHeap {
public:
    // alignment: a power of two, at least 4 (smaller values become 4); unitSize is rounded up
    // to it (below 4: one alignment).
    SdUnitHeap(std::size_t unitSize, std::int32_t unitCount, const char* label, std::size_t alignment,
               bool useLock);
    ~SdUnitHeap();
    SdUnitHeap(const SdUnitHeap&) = delete;
    SdUnitHeap& operator=(const SdUnitHeap&) = delete;

    void* Take();
    void Give(void* unit);                         // a unit of this heap
    std::int32_t IndexOf(const void* unit) const;  // -1 outside the heap
    void* UnitAt(std::int32_t index) const;        // null outside 0 .. count - 1
    std::int32_t GetUnitCount() const { return block_ ? count_ : 0; }
    std::size_t GetUnitSize() const { return unitSize_; }
    bool HasBlock() const { return block_ != nullptr; }

private:
    void* block_ = nullptr;
    std::uint8_t* first_ = nullptr;
    void* free_ = nullptr;
    std::size_t unitSize_;
    std::int32_t count_;
    bool useLock_;
    plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
