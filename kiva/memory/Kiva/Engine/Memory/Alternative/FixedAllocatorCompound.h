// A pool of equal-size records cut from one block of a space. The first record is a
// permanent anchor, so a pool of capacity N hands out at most N - 1 records. Take and
// Return are safe from any thread (the pool's own lock).
#pragma once
#include <atomic>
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
    // Held for a handful of instructions, so a bare flag: taking it is one atomic exchange,
    // releasing it one store. A waiter polls it, then yields its processor between polls.
    class Guard {
    public:
        explicit Guard(std::atomic<bool>& flag) : flag_(flag) {
            if (flag_.exchange(true, std::memory_order_acquire)) Wait(flag_);
        }
        ~Guard() { flag_.store(false, std::memory_order_release); }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        static void Wait(std::atomic<bool>& flag);
        std::atomic<bool>& flag_;
    };

    mutable std::atomic<bool> lock_{false};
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
