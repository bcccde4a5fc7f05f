/*
 * Carves one allocated block into equal elements and keeps the unused ones on a linked list
 * threaded through their own bytes. Create builds the list, Take pops its head, Return pushes an
 * element back, and Release gives up the block and empties the pool. Those four and GetFreeCount
 * work under lock_.
 */
#include <Kiva/Engine/Sd/Layout/SoundPagePool.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

#include <cstring>

namespace Varn::Kiva::Engine::Sd::Layout {

namespace {

class PoolGuard {
public:
    explicit PoolGuard(plat::os::CriticalSection& lock) : lock_(lock) { lock_.Enter(); }
    ~PoolGuard() { lock_.Leave(); }
    PoolGuard(const PoolGuard&) = delete;
    PoolGuard& operator=(const PoolGuard&) = delete;

private:
    plat::os::CriticalSection& lock_;
};

// The free list's link sits in the first bytes of a free element. A stride that is a
// multiple of 4 but not of 8 leaves it unaligned for a pointer, so it is copied bytewise.
void* NextOf(const void* item) {
    void* next;
    std::memcpy(&next, item, sizeof next);
    return next;
}

void SetNext(void* item, void* next) { std::memcpy(item, &next, sizeof next); }

}  // namespace

bool SoundPagePool::Create(std::size_t size, std::uint32_t alignment, std::int32_t count) {
    // Release takes lock_ itself, so it runs before the guard. A Create that then fails leaves the
    // pool empty, whatever it held before.
    Release();
    PoolGuard guard(lock_);
    if (count <= 0 || alignment == 0 || (alignment & (alignment - 1)) != 0) return false;
    // The free list keeps a pointer in each free element.
    std::size_t stride = (size + alignment - 1) & ~std::size_t(alignment - 1);
    // Size 20 at alignment 16 gives a stride of 32. With 8-byte pointers, size 4 at alignment 4 is
    // raised from 4 to 8 so that the link fits.
    if (stride < sizeof(void*)) stride = (sizeof(void*) + alignment - 1) & ~std::size_t(alignment - 1);
    const std::uint32_t blockAlignment = alignment < alignof(void*) ? std::uint32_t(alignof(void*)) : alignment;
    block_ = SdMemoryAllocator::Allocate(stride * std::size_t(count), kLabelSoundLayout, blockAlignment);
    if (!block_) return false;
    base_ = static_cast<std::uint8_t*>(block_);
    stride_ = stride;
    count_ = count;
    free_ = nullptr;
    // Linking from the last element to the first leaves element 0 at the head.
    for (std::int32_t i = count - 1; i >= 0; --i) {
        void* item = base_ + stride * std::size_t(i);
        SetNext(item, free_);
        free_ = item;
    }
    return true;
}

void SoundPagePool::Release() {
    PoolGuard guard(lock_);
    SdMemoryAllocator::Free(block_);
    block_ = free_ = nullptr;
    base_ = nullptr;
    stride_ = 0;
    count_ = 0;
}

void* SoundPagePool::Take() {
    PoolGuard guard(lock_);
    void* item = free_;
    if (item) free_ = NextOf(item);
    return item;
}

void SoundPagePool::Return(void* item) {
    if (!item) return;
    PoolGuard guard(lock_);
    // Overwrites the element's first bytes with the link, so its contents are gone once it is
    // back.
    SetNext(item, free_);
    free_ = item;
}

bool SoundPagePool::Owns(const void* item) const {
    const auto* p = static_cast<const std::uint8_t*>(item);
    // The null test comes first, which keeps an empty pool's zero stride out of the remainder.
    // With a stride of 32, base_ + 40 is refused because it leaves 8.
    return base_ && p >= base_ && p < base_ + stride_ * std::size_t(count_) &&
           std::size_t(p - base_) % stride_ == 0;
}

std::int32_t SoundPagePool::GetFreeCount() {
    PoolGuard guard(lock_);
    std::int32_t n = 0;
    for (void* item = free_; item; item = NextOf(item)) ++n;
    return n;
}

}  // namespace Varn::Kiva::Engine::Sd::Layout
