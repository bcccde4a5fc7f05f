// A pool of equal-size records cut from one block of a space. The first record is a
// permanent anchor, so a pool of capacity N hands out at most N - 1 records. Take and
// Return are safe from any thread (the pool's own lock).
#pragma once
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Memory::Alternative {

class FixedAllocatorCompound {
public:
    // Allocates totalSize bytes from space under "Kiva.Memory.Alternative.FixedAllocator".
    // recordSize must hold a pointer (the free-chain link). When the allocation fails the
    // pool is empty and Take returns null.
    FixedAllocatorCompound(Space* space, std::uint32_t recordSize, std::size_t totalSize);
    virtual ~FixedAllocatorCompound();  // returns the buffer to the space
    FixedAllocatorCompound(const FixedAllocatorCompound&) = delete;
    FixedAllocatorCompound& operator=(const FixedAllocatorCompound&) = delete;

    void* Take();               // null when every record is out
    void Return(void* record);  // a record from Take of this pool; null does nothing

    std::uint32_t GetRecordSize() const { return recordSize_; }
    std::uint32_t GetCapacity() const { return capacity_; }  // records including the anchor
    std::uint32_t GetInUse() const;
    bool Contains(const void* record) const;

private:
    // Held for a handful of instructions by threads that take and return records in long
    // runs: a lock that passes between them in turns instead of at every call.
    mutable plat::os::TurnCriticalSection lock_;
    Space* space_;
    unsigned char* anchor_ = nullptr;
    std::uint32_t recordSize_;
    std::uint32_t capacity_ = 0;
    std::uint32_t inUse_ = 0;
    // ceil(2^64 / recordSize_): an offset below 2^32 is a multiple of the record size when
    // its product with this is below it, which spares Return a division.
    std::uint64_t multipleTest_ = 0;
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
