// A small first-fit heap built inside a buffer that the caller provides, for work areas
// that must not touch the memory spaces. Free blocks form one address-ordered list and
// merge with their neighbours when freed. Heaps created with lockEnabled share one
// program-wide MutexEx; the others rely on their owner to serialise them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo {

class LockedHeap {
public:
    static constexpr std::uint32_t kGranule = 16;          // sizes and data addresses
    static constexpr std::uint32_t kControlAreaSize = 96;  // the heap object itself
    static constexpr std::uint32_t kBlockHeaderSize = 16;  // before every block's data
    static constexpr std::uint32_t kOverhead = kControlAreaSize + kBlockHeaderSize;
    static constexpr std::uint32_t kSplitThreshold = 32;  // smaller remainders stay with the block
    static constexpr std::int32_t kSlotCount = 3;

    // Builds the heap at the first 16-byte boundary of buffer and returns it (it lives in
    // the buffer; nothing to destroy). slot 0..2 records the heap in the slot table, other
    // values record nothing. A buffer that leaves no usable bytes stops the program.
    static LockedHeap* create(void* buffer, std::size_t size, std::int32_t slot, bool lockEnabled);

    // 16-byte aligned data of at least size bytes, or null when size <= 0 or nothing fits.
    // fromEnd takes the highest fitting block and carves from its top. alignment: a power of two.
    void* allocate(std::int32_t size, bool fromEnd = false, std::uint32_t alignment = kGranule);
    // allocate(size), inline, when its first fit is the front of the first free block and
    // leaves a free remainder: the block a heap filled from the front hands out. Null
    // otherwise (then allocate decides), and always for a heap with the lock.
    void* allocateFront(std::uint32_t size);
    // Null does nothing. A pointer that is not a block of this heap stops the program.
    void free(void* data);
    // Frees every block at once: the heap is as it was made (the same as freeing each).
    void freeAll();
    // Frees every block but the live ones at once, leaving the heap as freeing each of the
    // others would (one free block per gap between live blocks). live: data pointers of
    // blocks of this heap in ascending address order; a pointer out of order or not of this
    // heap stops the program.
    void freeAllExcept(void* const* live, std::size_t count);
    // The data bytes of a block (at least what was asked); 0 for null.
    std::uint32_t blockSize(const void* data);
    // Sum of the free blocks' data bytes. Takes no lock.
    std::uint32_t freeBytes() const;
    std::uint32_t usableBytes() const { return usable_; }
    std::uint32_t freeBlockCount() const { return freeCount_; }

    // The heap recorded in a slot, or null.
    static LockedHeap* slotHeap(std::int32_t slot);

private:
    struct Header {
        std::uint32_t next;  // free blocks only
        std::uint32_t prev;  // free blocks only
        std::uint32_t size;  // data bytes after the header
        std::uint32_t spare;
    };

    LockedHeap() = default;
    Header* headerAt(std::uint32_t offset) const;
    std::uint32_t offsetOf(const Header* header) const;
    void unlinkFree(Header* block);
    void replaceFree(Header* block, Header* replacement);
    void insertFree(Header* block);
    void* allocateNoLock(std::uint32_t size, bool fromEnd, std::uint32_t alignment);
    void freeNoLock(void* data);

    // Links are byte offsets from the heap's start (0 = none), so the 16-byte block header
    // holds them on a 64-bit host.
    [[maybe_unused]] std::uint32_t spare_ = 0;
    std::uint32_t firstFree_ = 0;
    std::uint32_t lastFree_ = 0;
    std::uint32_t freeCount_ = 0;
    std::uint32_t usable_ = 0;
    [[maybe_unused]] std::uint32_t zero_ = 0;
    std::uint32_t firstBlock_ = 0;
    std::uint32_t lockEnabled_ = 0;
    [[maybe_unused]] unsigned char reserved_[kControlAreaSize - 8 * sizeof(std::uint32_t)] = {};
};

static_assert(sizeof(LockedHeap) == LockedHeap::kControlAreaSize);

inline void* LockedHeap::allocateFront(std::uint32_t size) {
    const std::uint32_t need = (size + kGranule - 1) & ~(kGranule - 1);
    if (lockEnabled_ || size == 0 || need > usable_ || !firstFree_) return nullptr;
    auto* const bytes = reinterpret_cast<unsigned char*>(this);
    auto* const block = reinterpret_cast<Header*>(bytes + firstFree_);
    if (block->size < need || block->size - need < kSplitThreshold) return nullptr;
    // The remainder takes the block's place at the head of the free list.
    const std::uint32_t at = firstFree_ + kBlockHeaderSize + need;
    auto* const rest = reinterpret_cast<Header*>(bytes + at);
    *rest = Header{block->next, 0, block->size - need - kBlockHeaderSize, 0};
    (block->next ? reinterpret_cast<Header*>(bytes + block->next)->prev : lastFree_) = at;
    firstFree_ = at;
    *block = Header{0, 0, need, 0};
    return bytes + (at - need);
}

}  // namespace vireo
