// A heap over one memory area for the per-bank copies of sound headers and parameters. Free
// blocks form a list in address order; every block carries a header {u16 unused; u16
// distance back to the start of the free block it was cut from; u32 payload size; next;
// previous} right before its payload. Allocation from the front takes the smallest fitting
// free block scanned from the first (an exact fit ends the scan) and places the payload at
// its start; from the back scans from the last and places it at its end. A remainder of at
// least kHeaderSize + 4 bytes stays free, a smaller one joins the allocation. Freeing merges
// with touching free neighbours. Sizes are rounded to 8 so headers stay pointer-aligned.
// Thread-safe (own lock).
#pragma once
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Sd::Driver {

class BankParamHeap {
public:
    struct BlockHeader {
        std::uint16_t unused;
        std::uint16_t back;
        std::uint32_t size;
        BlockHeader* next;
        BlockHeader* prev;
    };
    static constexpr std::size_t kHeaderSize = sizeof(BlockHeader);

    // An area of size bytes from the library's space (label "Kiva.Sd.SoundDriver"); size 0,
    // or an area that cannot be had, makes a heap on which every allocation fails.
    explicit BankParamHeap(std::size_t size);
    ~BankParamHeap();
    BankParamHeap(const BankParamHeap&) = delete;
    BankParamHeap& operator=(const BankParamHeap&) = delete;

    // Null for size 0 or when nothing fits. alignment: a power of two.
    void* Allocate(std::size_t size, std::size_t alignment, bool fromFront);
    void Free(void* payload);  // null does nothing

    std::size_t GetFreeBytes() const;  // payload bytes of all free blocks
    std::int32_t GetFreeBlockCount() const;
    std::size_t GetAreaSize() const { return size_; }

private:
    void Insert(BlockHeader* block);  // in address order, merging with touching neighbours
    void Unlink(BlockHeader* block);

    void* area_ = nullptr;
    std::size_t size_ = 0;
    BlockHeader* first_ = nullptr;
    BlockHeader* last_ = nullptr;
    mutable plat::os::CriticalSection lock_;
};

}  // namespace Varn::Kiva::Engine::Sd::Driver
