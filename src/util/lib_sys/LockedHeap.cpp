/*
 * Keeps one buffer divided into a gapless run of blocks behind the heap object, where each block
 * is a 16-byte header and its data. The free list links headers by offset from the heap's start,
 * and a block handed out leaves the list with zeroed links. The public allocate and free take the
 * guard and pass on to the NoLock versions, so the list helpers below run with the lock already
 * held. Neighbours are found by adding a header's size to its offset, so splitting and merging
 * must keep the sizes exact to the byte.
 */
#include <plat/os/Process.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/ThreadUtil.h>

#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace vireo {

namespace {

using ThreadUtil::MutexEx;

// Shared by every heap created with lockEnabled; made by the first one.
MutexEx* gSharedLock = nullptr;
std::once_flag gSharedLockOnce;
std::atomic<LockedHeap*> gSlots[LockedHeap::kSlotCount];

// The mask works only when to is a power of two: roundUp(100, 16) is 115 with the low four bits
// cleared, 112.
constexpr std::uintptr_t roundUp(std::uintptr_t v, std::uintptr_t to) {
    return (v + to - 1) & ~(to - 1);
}

// Holds the shared lock for a scope when the heap was created with it, and does nothing for other
// heaps, so both kinds share the same code path.
class HeapGuard {
public:
    explicit HeapGuard(bool enabled) : enabled_(enabled) {
        if (enabled_) MutexEx::lock(gSharedLock, reinterpret_cast<std::uintptr_t>(&gSharedLock));
    }
    ~HeapGuard() {
        if (enabled_) MutexEx::unlock(gSharedLock);
    }
    HeapGuard(const HeapGuard&) = delete;
    HeapGuard& operator=(const HeapGuard&) = delete;

private:
    bool enabled_;
};

}  // namespace

// Lays out the control area at offset 0 and one free block behind it that covers all the rest. An
// aligned buffer of 8192 bytes gives 8192 - 112 = 8080 usable bytes.
LockedHeap* LockedHeap::create(void* buffer, std::size_t size, std::int32_t slot, bool lockEnabled) {
    static_assert(sizeof(Header) == kBlockHeaderSize);
    auto begin = reinterpret_cast<std::uintptr_t>(buffer);
    std::uintptr_t start = roundUp(begin, kGranule);
    std::size_t skipped = start - begin;
    // The comparison comes first because size - skipped is unsigned and would wrap for a buffer
    // smaller than the alignment gap.
    std::size_t bytes = size > skipped ? (size - skipped) & ~std::size_t{kGranule - 1} : 0;
    if (!buffer || bytes <= kOverhead)
        plat::os::fatal("LockedHeap::create: a buffer of %zu bytes leaves no usable bytes", size);
    if (bytes > 0xFFFFFFF0u) plat::os::fatal("LockedHeap::create: %zu bytes is beyond 32-bit offsets", size);

    auto* heap = new (reinterpret_cast<void*>(start)) LockedHeap;
    heap->lockEnabled_ = lockEnabled ? 1 : 0;
    if (lockEnabled) {
        std::call_once(gSharedLockOnce, [] {
            // An empty pool leaves the lock null: the first locked operation then stops.
            gSharedLock = ThreadUtil::allocLockRecord(sizeof(MutexEx));
            if (gSharedLock) {
                MutexEx::prepare(gSharedLock);
                MutexEx::create(gSharedLock);
            }
        });
    }
    heap->usable_ = static_cast<std::uint32_t>(bytes - kOverhead);
    heap->firstBlock_ = kControlAreaSize;
    Header* block = heap->headerAt(kControlAreaSize);
    *block = Header{0, 0, heap->usable_, 0};
    heap->firstFree_ = heap->lastFree_ = kControlAreaSize;
    heap->freeCount_ = 1;
    // Stored last, so slotHeap never returns a half-built heap. A later create with the same slot
    // replaces the entry.
    if (slot >= 0 && slot < kSlotCount) gSlots[slot].store(heap);
    return heap;
}

LockedHeap* LockedHeap::slotHeap(std::int32_t slot) {
    return slot >= 0 && slot < kSlotCount ? gSlots[slot].load() : nullptr;
}

// Offset 0 is the heap object itself, never a block, which frees it to mean "no block".
LockedHeap::Header* LockedHeap::headerAt(std::uint32_t offset) const {
    return offset ? reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(this) + offset) : nullptr;
}

std::uint32_t LockedHeap::offsetOf(const Header* header) const {
    return static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(header) -
                                      reinterpret_cast<std::uintptr_t>(this));
}

// The block must be in the list. At either end of the list, firstFree_ or lastFree_ takes the
// place of the missing neighbour's link. The size stays as it was.
void LockedHeap::unlinkFree(Header* block) {
    Header* prev = headerAt(block->prev);
    Header* next = headerAt(block->next);
    (prev ? prev->next : firstFree_) = block->next;
    (next ? next->prev : lastFree_) = block->prev;
    block->next = block->prev = 0;
    freeCount_ -= 1;
}

// Puts replacement into block's place without a search. The address order holds because the
// replacement lies inside the space block covered, and freeCount_ stays the same.
void LockedHeap::replaceFree(Header* block, Header* replacement) {
    std::uint32_t at = offsetOf(replacement);
    replacement->prev = block->prev;
    replacement->next = block->next;
    Header* prev = headerAt(block->prev);
    Header* next = headerAt(block->next);
    (prev ? prev->next : firstFree_) = at;
    (next ? next->prev : lastFree_) = at;
    block->next = block->prev = 0;
}

// Links the block in by address, then merges it with free neighbours that touch it. The header's
// size must be set before the call.
void LockedHeap::insertFree(Header* block) {
    std::uint32_t at = offsetOf(block);
    std::uint32_t nextOffset = firstFree_;
    while (nextOffset && nextOffset < at) nextOffset = headerAt(nextOffset)->next;
    Header* next = headerAt(nextOffset);
    std::uint32_t prevOffset = next ? next->prev : lastFree_;
    Header* prev = headerAt(prevOffset);
    block->next = nextOffset;
    block->prev = prevOffset;
    (prev ? prev->next : firstFree_) = at;
    (next ? next->prev : lastFree_) = at;
    freeCount_ += 1;

    // A block at offset 96 with 32 data bytes ends at 96 + 16 + 32 = 144. If the next free header
    // is at 144 they touch, and its header becomes data as well.
    if (next && at + kBlockHeaderSize + block->size == nextOffset) {
        block->size += kBlockHeaderSize + next->size;
        unlinkFree(next);
    }
    // Runs after the merge with next, so block->size already includes it and a block freed between
    // two free ones ends up as a single block.
    if (prev && prevOffset + kBlockHeaderSize + prev->size == at) {
        prev->size += kBlockHeaderSize + block->size;
        unlinkFree(block);
    }
}

void* LockedHeap::allocate(std::int32_t size, bool fromEnd, std::uint32_t alignment) {
    if (size <= 0) return nullptr;
    HeapGuard guard(lockEnabled_ != 0);
    return allocateNoLock(static_cast<std::uint32_t>(size), fromEnd, alignment);
}

void* LockedHeap::allocateNoLock(std::uint32_t size, bool fromEnd, std::uint32_t alignment) {
    // 64 bits wide, so neither the rounding nor the alignment allowance can wrap.
    std::uint64_t need = roundUp(size, kGranule);
    // Room to move the data up to the boundary and leave a free header in front of it.
    if (alignment > kGranule) need += 2ull * alignment + kBlockHeaderSize;
    // Also makes the narrowing of need to 32 bits below lossless, as usable_ is a 32-bit value.
    if (need > usable_) return nullptr;

    Header* block = headerAt(fromEnd ? lastFree_ : firstFree_);
    while (block && block->size < need) block = headerAt(fromEnd ? block->prev : block->next);
    if (!block) return nullptr;

    auto needBytes = static_cast<std::uint32_t>(need);
    Header* taken = block;
    // A remainder of 32 bytes is the least that holds a header and one 16-byte unit. Taking 64
    // from a block of 80 leaves 16, so the caller gets all 80.
    if (block->size - needBytes >= kSplitThreshold) {
        if (!fromEnd) {
            auto* rest = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(block) +
                                                   kBlockHeaderSize + needBytes);
            rest->size = block->size - needBytes - kBlockHeaderSize;
            rest->spare = 0;
            replaceFree(block, rest);
            block->size = needBytes;
        } else {
            // The free block keeps its header and its place in the list and only shrinks. With 256
            // data bytes and 64 needed, the taken header goes at 192 from the block's header and
            // 176 bytes stay free.
            taken = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(block) +
                                              (block->size - needBytes));
            block->size -= needBytes + kBlockHeaderSize;
            taken->size = needBytes;
        }
    } else {
        unlinkFree(block);
    }
    taken->next = taken->prev = 0;
    taken->spare = 0;

    if (alignment > kGranule) {
        auto data = reinterpret_cast<std::uintptr_t>(taken) + kBlockHeaderSize;
        // Counted in 16-byte units. For alignment 64 and data 48 past a boundary, skip is 1 and
        // becomes 5, so the data moves 80 bytes to the next boundary but one. For 100 bytes asked,
        // need was 112 + 128 + 16 = 256, which leaves 176.
        std::uint32_t skip = static_cast<std::uint32_t>((roundUp(data, alignment) - data) / kGranule);
        // One unit cannot hold the front piece's header: go one whole alignment further.
        if (skip == 1) skip = alignment / kGranule + 1;
        if (skip > 0) {
            std::uint32_t front = skip * kGranule;
            std::uint32_t remaining = taken->size - front;
            Header* piece = taken;
            piece->size = front - kBlockHeaderSize;
            taken = reinterpret_cast<Header*>(reinterpret_cast<unsigned char*>(taken) + front);
            *taken = Header{0, 0, remaining, 0};
            // The piece goes back through insertFree so that it merges with a free block in front
            // of it, such as the one a fromEnd split has just shortened.
            insertFree(piece);
        }
    }
    return reinterpret_cast<unsigned char*>(taken) + kBlockHeaderSize;
}

void LockedHeap::free(void* data) {
    if (!data) return;  // callers reach this with null
    HeapGuard guard(lockEnabled_ != 0);
    freeNoLock(data);
}

// Rewrites the first header as one block over the whole space. The old headers are not visited,
// and every pointer handed out before is invalid afterwards.
void LockedHeap::freeAll() {
    HeapGuard guard(lockEnabled_ != 0);
    *headerAt(firstBlock_) = Header{0, 0, usable_, 0};
    firstFree_ = lastFree_ = firstBlock_;
    freeCount_ = 1;
}

// Rebuilds the free list from nothing in one pass over the live blocks. With end at 512 and one
// live block of 48 bytes whose header is at 208, the gap from 96 to 208 becomes a free block of 96
// bytes, and the tail from 272 one of 224.
void LockedHeap::freeAllExcept(void* const* live, std::size_t count) {
    HeapGuard guard(lockEnabled_ != 0);
    const std::uint32_t end = kOverhead + usable_;  // one past the last data byte
    std::uint32_t cursor = firstBlock_;             // the first header not yet accounted for
    // Offset of the free block written last, needed to link the next one behind it; 0 while there
    // is none.
    std::uint32_t last = 0;
    firstFree_ = lastFree_ = 0;
    freeCount_ = 0;
    // The space from cursor up to the header at, when there is any, becomes one free block.
    auto gapUpTo = [&](std::uint32_t at) {
        if (at == cursor) return;
        if (at - cursor < kBlockHeaderSize + kGranule)
            plat::os::fatal("LockedHeap::freeAllExcept: a block of the heap at %p overlaps the next",
                            static_cast<void*>(this));
        Header* block = headerAt(cursor);
        *block = Header{0, last, at - cursor - kBlockHeaderSize, 0};
        (last ? headerAt(last)->next : firstFree_) = cursor;
        last = lastFree_ = cursor;
        freeCount_ += 1;
    };
    const auto base = reinterpret_cast<std::uintptr_t>(this);
    for (std::size_t i = 0; i < count; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(live[i]);
        // The cursor has moved past the previous live block, so a repeated or out-of-order pointer
        // falls below the limit and stops here.
        if (address < base + cursor + kBlockHeaderSize || address >= base + end ||
            (address - base) % kGranule != 0)
            plat::os::fatal("LockedHeap::freeAllExcept: %p is not a later block of the heap at %p", live[i],
                            static_cast<void*>(this));
        const auto at = static_cast<std::uint32_t>(address - base - kBlockHeaderSize);
        gapUpTo(at);
        // The live header is still intact, because the gap's new header was written in front of
        // it.
        cursor = at + kBlockHeaderSize + headerAt(at)->size;
        if (cursor > end)
            plat::os::fatal("LockedHeap::freeAllExcept: %p is not a block of the heap at %p", live[i],
                            static_cast<void*>(this));
    }
    if (cursor < end) gapUpTo(end);
}

// The range and the 16-byte step are checked before the header is touched. The first possible data
// address is at offset 112.
void LockedHeap::freeNoLock(void* data) {
    auto address = reinterpret_cast<std::uintptr_t>(data);
    auto base = reinterpret_cast<std::uintptr_t>(this);
    std::uintptr_t low = base + kControlAreaSize + kBlockHeaderSize;
    std::uintptr_t high = base + kOverhead + usable_;
    if (address < low || address >= high || (address - base) % kGranule != 0)
        plat::os::fatal("LockedHeap::free: %p is not a block of the heap at %p", data,
                        static_cast<void*>(this));
    insertFree(reinterpret_cast<Header*>(address - kBlockHeaderSize));
}

// Can exceed the rounded request, by a remainder too small to split off or by space left over from
// alignment.
std::uint32_t LockedHeap::blockSize(const void* data) {
    if (!data) return 0;
    HeapGuard guard(lockEnabled_ != 0);
    return reinterpret_cast<const Header*>(static_cast<const unsigned char*>(data) - kBlockHeaderSize)->size;
}

// Headers are not counted, so merging two free blocks raises the sum by 16.
std::uint32_t LockedHeap::freeBytes() const {
    std::uint32_t total = 0;
    for (Header* block = headerAt(firstFree_); block; block = headerAt(block->next)) total += block->size;
    return total;
}

}  // namespace vireo
