// A pool of equal elements with a stack of free element indices. The state is plain data,
// so a pool record kept elsewhere (a page of the layout memory) is driven in place.
// Not locked: its owner serialises access.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Lay::Calyra::Common {

class FixedMemory {
public:
    // Fills the stack so that allocations hand out element 0, 1, 2, ... in turn; clears the counters.
    void Initialize(void* storage, std::uint16_t* stack, std::uint16_t elementSize, std::uint16_t count);
    bool HasFree() const { return freeCount_ != 0; }
    // Null when every element is in use.
    void* Allocate();
    // Null is ignored; the address is not tested (call Contains first).
    void Free(void* address);
    bool Contains(const void* address) const;

    void* GetStorage() const { return storage_; }
    std::uint16_t GetCapacity() const { return capacity_; }
    std::uint16_t GetFreeCount() const { return freeCount_; }
    std::uint16_t GetUsedCount() const { return std::uint16_t(capacity_ - freeCount_); }
    std::uint16_t GetElementSize() const { return elementSize_; }
    std::uint32_t GetAllocationCount() const { return allocations_; }
    std::uint32_t GetFreeOperationCount() const { return frees_; }
    std::uint32_t GetPeakUsed() const { return peakUsed_; }

private:
    unsigned char* storage_ = nullptr;
    std::uint16_t* stack_ = nullptr;
    std::uint16_t capacity_ = 0;
    std::uint16_t freeCount_ = 0;
    std::uint16_t elementSize_ = 0;
    std::uint32_t allocations_ = 0;
    std::uint32_t frees_ = 0;
    std::uint32_t peakUsed_ = 0;
};

}  // namespace Varn::Kiva::Engine::Lay::Calyra::Common
