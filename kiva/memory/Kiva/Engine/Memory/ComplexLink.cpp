/*
 * Manages a data area as a run of blocks, each behind a header holding its own size and that of
 * the block before, so neighbours are reached by arithmetic in both directions. Free blocks also
 * hang in one circular ring, grouped by size class, with a permanent head in front of each class.
 * Allocation searches the ring from the smallest class that could fit, while Verify checks the
 * run, the ring and the free-byte counter against each other. Nothing here takes a lock.
 */
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/ComplexLinkLocal.h>
#include <Kiva/Engine/Memory/Module.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Varn::Kiva::Engine::Memory {

namespace {

using namespace Detail;

// Odd data sizes are cut down to 16 so every header stays 16-byte aligned.
std::uintptr_t FirstFreeSize(std::size_t dataSize) {
    // With 1000 bytes left after the sentinels, the first block gets 992. The subtraction is
    // unsigned, so dataSize must not be below kComplexLinkSentinelBytes.
    return (dataSize - kComplexLinkSentinelBytes) & ~std::uintptr_t{15};
}
Header* StartSentinel(Space* space) {
    return reinterpret_cast<Header*>(space->GetDataArea());
}
Header* EndSentinel(Space* space) {
    // The two headers are the start sentinel and the first block's; the end sentinel therefore
    // stays put however the space between is later split.
    return reinterpret_cast<Header*>(space->GetDataArea() + 2 * kHeader +
                                     FirstFreeSize(space->GetDataSize()));
}

}  // namespace

static_assert(sizeof(ComplexLink) == kComplexLinkModuleSize);

ComplexLink::ComplexLink(void* dataArea, std::size_t dataSize) {
    // Joins the empty class heads into a ring, with link as next and owner as previous. Their used
    // bit is what stops a walk over one class at the next head.
    for (std::uint32_t i = 0; i < kComplexLinkClassCount; ++i) {
        Header& h = heads_[i];
        h.size = 0;
        h.prevSizeUsed = 1;
        h.link = reinterpret_cast<std::uintptr_t>(&heads_[(i + 1) % kComplexLinkClassCount]);
        h.owner = reinterpret_cast<std::uintptr_t>(
            &heads_[(i + kComplexLinkClassCount - 1) % kComplexLinkClassCount]);
    }
    // Both sentinels have size 0 and are marked used, so neither can be taken for free memory next
    // to a block.
    auto* start = static_cast<Header*>(dataArea);
    *start = Header{0, 1, 0, 0};
    auto* first = start + 1;
    const std::uintptr_t size = FirstFreeSize(dataSize);
    *first = Header{size, 0, 0, 0};
    // The previous size is stored shifted left by one with the used bit below it: 992 gives 1985
    // here.
    Header* end = Following(first);
    *end = Header{0, (size << 1) | 1u, 0, 0};
    InsertFront(first);
    // The counter covers data bytes only; headers are not included.
    freeBytes_ = static_cast<std::uint32_t>(size);
    lowestFreeBytes_ = freeBytes_;
}

// The class is the bit width of the size: 512 to 1023 fall in class 10, 1024 in class 11, and 0 in
// class 0.
std::uint32_t ComplexLink::ClassOf(std::uintptr_t size) {
    return static_cast<std::uint32_t>(std::bit_width(size));
}

ComplexLinkBlockHeader* ComplexLink::HeaderOf(const void* data) {
    return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(data) - kHeader);
}

void* ComplexLink::Allocate(Space* space, std::size_t size, const AllocTag& tag, const char* label) {
    return TakeBlock(space, size, tag, label);
}

// First fit within a class, then on to larger classes. The alignment becomes a multiple of 16, so
// 24 turns into 32 and 0 into 16, which keeps pad and every header address a multiple of 16 too.
void* ComplexLink::TakeAligned(Space* space, std::uintptr_t n, const AllocTag& tag, const char* label) {
    const std::uintptr_t a =
        std::max<std::uintptr_t>(16, (std::uintptr_t{tag.alignment} + 15) & ~std::uintptr_t{15});
    Header* block = nullptr;
    std::uintptr_t pad = 0;
    for (std::uint32_t cls = ClassOf(n); cls < kComplexLinkClassCount && !block; ++cls) {
        // The bound is no smaller than the largest block of the class, so a class that cannot fit
        // n is skipped without a walk.
        if (BoundOf(cls) < n) continue;
        std::uintptr_t largest = 0;
        Header* node = Next(Head(cls));
        for (; !node->Used(); node = Next(node)) {  // up to the next class head
            if (a > 16) {
                // Bytes to the next aligned data address. From 4144, alignment 64 gives 16 and
                // alignment 48 gives 32; the outer remainder turns a full step into 0 when the
                // address is already aligned.
                const std::uintptr_t dataStart = reinterpret_cast<std::uintptr_t>(node) + kHeader;
                // A division per visited node only where an odd alignment asks for it.
                pad = (a & (a - 1)) == 0 ? (0 - dataStart) & (a - 1) : (a - dataStart % a) % a;
                // The front piece must hold a header of its own.
                if (pad != 0 && pad < kHeader) pad += a;
            }
            if (node->size >= pad + n) {
                block = node;
                break;
            }
            largest = std::max(largest, node->size);
        }
        if (!block) SetBound(cls, largest);  // every block of the class seen: the bound is exact
    }
    if (!block) return nullptr;

    // Leaves the ring before its size changes, since the size decides the class.
    Unlink(block);
    if (pad != 0) {
        // Splits off the front. A 992-byte block with pad 80 leaves 80 - kHeader bytes in front,
        // possibly none, and 912 behind the new header.
        auto* moved = reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(block) + pad);
        moved->size = block->size - pad;
        // The used bit stays clear: the rear piece is still free until Carve.
        moved->prevSizeUsed = (pad - kHeader) << 1;
        block->size = pad - kHeader;
        InsertFront(block);
        // The block after must record the shortened size, or stepping back from it would miss the
        // new header.
        SetPrevSize(Following(moved), moved->size);
        // The new header comes out of what were free data bytes.
        freeBytes_ -= static_cast<std::uint32_t>(kHeader);
        block = moved;
    }
    return Carve(space, block, n, label);
}

void ComplexLink::Free(Space* space, void* data) {
    ReturnBlock(space, data);
}

void* ComplexLink::Reallocate(Space* space, void* data, std::size_t) {
    plat::os::fatal("Memory: Reallocate of %p is not supported by complex-link space %s", data,
                    space->GetName() ? space->GetName() : "Unknown");
}

std::uint32_t ComplexLink::GetBlockSize(const void* data) const {
    return static_cast<std::uint32_t>(HeaderOf(data)->size);
}

// link is the label in a used block but the next ring node in a free one, so the used bit is
// tested first.
const char* ComplexLink::GetBlockLabel(const void* data) const {
    const Header* h = HeaderOf(data);
    return h->Used() ? reinterpret_cast<const char*>(h->link) : nullptr;
}

// Follows the ring forward and then backward to the first head, checking that each step is
// mirrored by the opposite link. The limit ends a walk caught in a loop that misses that head.
void ComplexLink::WalkRing(const Header* block, std::size_t limit) {
    std::size_t steps = 0;
    const Header* node = block;
    do {
        const Header* next = Next(node);
        if (Prev(next) != node)
            plat::os::fatal("Memory: free ring broken after %p", static_cast<const void*>(node));
        node = next;
        if (++steps > limit)
            plat::os::fatal("Memory: free ring from %p never returns to its first head",
                            static_cast<const void*>(block));
    } while (node != Head(0));
    steps = 0;
    node = block;
    do {
        const Header* prev = Prev(node);
        if (Next(prev) != node)
            plat::os::fatal("Memory: free ring broken before %p", static_cast<const void*>(node));
        node = prev;
        if (++steps > limit)
            plat::os::fatal("Memory: free ring from %p never returns to its first head",
                            static_cast<const void*>(block));
    } while (node != Head(0));
}

// Stops the program at the first inconsistency. Each free block triggers a full ring walk, so the
// cost grows with the square of their number.
void ComplexLink::Verify(Space* space) {
    Header* const end = EndSentinel(space);
    // Every block needs at least a header, which caps the number of blocks; the class heads are
    // added to that.
    const std::size_t ringLimit = space->GetDataSize() / kHeader + kComplexLinkClassCount + 1;
    const Header* before = StartSentinel(space);
    Header* block = Following(before);
    std::uintptr_t freeSum = 0;
    while (block != end) {
        if (block > end)
            plat::os::fatal("Memory: block walk of %s ran past the end sentinel", space->GetName());
        if (block->PrevSize() != before->size || Preceding(block) != before)
            plat::os::fatal("Memory: block %p records previous size %zu, the block before is %p of %zu bytes",
                            static_cast<void*>(block), static_cast<std::size_t>(block->PrevSize()),
                            static_cast<const void*>(before), static_cast<std::size_t>(before->size));
        Header* after = Following(block);
        // The address is tested first, so a damaged size does not cause a read beyond the end
        // sentinel.
        if (after > end || after->PrevSize() != block->size)
            plat::os::fatal("Memory: block %p of %zu bytes is not the previous block of %p",
                            static_cast<void*>(block), static_cast<std::size_t>(block->size),
                            static_cast<void*>(after));
        if (!block->Used()) {
            WalkRing(block, ringLimit);
            freeSum += block->size;
        }
        before = block;
        block = after;
    }
    if (end->PrevSize() != before->size)
        plat::os::fatal("Memory: end sentinel of %s records a wrong previous size", space->GetName());
    if (freeSum != freeBytes_)
        plat::os::fatal("Memory: free blocks of %s hold %zu bytes, the counter says %u", space->GetName(),
                        static_cast<std::size_t>(freeSum), freeBytes_);
}

std::uint32_t ComplexLink::GetLargestFree(Space*) {
    // The last nonzero node of the ring sits in the highest class that holds free bytes.
    Header* node = Prev(Head(0));
    while (node != Head(0) && node->size == 0) node = Prev(node);
    // Heads and empty free blocks both have size 0, so arriving here means no free data bytes at
    // all.
    if (node == Head(0)) return 0;
    std::uintptr_t largest = 0;
    // Blocks in a class are not sorted, so all are compared: 704 and 896 share class 10, while
    // lower classes stop at 511.
    for (Header* n = Next(Head(ClassOf(node->size))); !n->Used(); n = Next(n))
        largest = std::max(largest, n->size);
    return static_cast<std::uint32_t>(largest);
}

ComplexLinkBlockHeader* ComplexLink::FirstBlock(Space* space) {
    Header* first = StartSentinel(space) + 1;
    return first == EndSentinel(space) ? nullptr : first;
}

// The block must not be the end sentinel, which has nothing after it.
ComplexLinkBlockHeader* ComplexLink::NextBlock(Space* space, const Header* block) {
    Header* next = Following(block);
    return next == EndSentinel(space) ? nullptr : next;
}

void ComplexLink::Describe(const Header* block, BlockInfo& info) {
    info.address = reinterpret_cast<std::uintptr_t>(block);
    // Counts the header, so address + size is the address of the next block.
    info.size = block->size + kHeader;
    info.used = block->Used();
    info.label = block->Used() ? reinterpret_cast<const char*>(block->link) : nullptr;
    info.dataAddress = info.address + kHeader;
    info.dataSize = block->size;
}

}  // namespace Varn::Kiva::Engine::Memory
