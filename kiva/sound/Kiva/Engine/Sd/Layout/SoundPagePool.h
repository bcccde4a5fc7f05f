// The fixed pools of a sound page: its list nodes (one per object of every kind) and, on
// page 0, the blocks its point sounds are built in, so the sounds the game places at run
// time allocate nothing from the heap. One block from the library's space per pool; free
// elements are linked in address order at creation, taking pops the head and returning
// pushes it back. Each pool has its own lock, taken inside the page's.
#pragma once
#include <Kiva/Engine/Sd/Driver/IntrusiveList.h>
#include <Kiva/Engine/Sd/Layout/PointSound.h>
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Layout {

// A page list's node: the object followed by its link in one of the page's three lists.
struct SoundPageNode {
    SoundObject* object = nullptr;
    Driver::IntrusiveLink link;
};

constexpr std::size_t RoundUp16(std::size_t n) { return (n + 15) & ~std::size_t(15); }

// 16 bytes and 448 bytes on the 32-bit build; here sized from our own types.
inline constexpr std::size_t kPageNodeSize = RoundUp16(sizeof(SoundPageNode));
inline constexpr std::size_t kPageObjectBlockSize = RoundUp16(sizeof(PointSound));
inline constexpr std::uint32_t kPageNodeAlignment = 4;
inline constexpr std::uint32_t kPageObjectAlignment = 16;

class SoundPagePool {
public:
    SoundPagePool() = default;
    ~SoundPagePool() { Release(); }
    SoundPagePool(const SoundPagePool&) = delete;
    SoundPagePool& operator=(const SoundPagePool&) = delete;

    // count elements of size bytes at the alignment (a power of two); the stride is the size
    // raised to the alignment, at least 4. False when the block cannot be had (the pool stays
    // empty and every Take answers null).
    bool Create(std::size_t size, std::uint32_t alignment, std::int32_t count);
    void Release();

    void* Take();             // null when every element is out
    void Return(void* item);  // an element of this pool, or null (ignored)
    bool Owns(const void* item) const;

    std::size_t GetStride() const { return stride_; }
    std::int32_t GetCount() const { return count_; }
    std::int32_t GetFreeCount();

private:
    void* block_ = nullptr;
    void* free_ = nullptr;
    std::uint8_t* base_ = nullptr;
    std::size_t stride_ = 0;
    std::int32_t count_ = 0;
    plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Layout
