/*
 * Serves blocks straight from the process heap, each wrapped in a header before the data and a
 * trailer after it. Live blocks hang on a circular list through the anchor, which the walking
 * methods follow, and their full sizes are summed against the space's optional budget. Nothing
 * here locks, so calls rely on the space's lock.
 */
#include <Kiva/Engine/Memory/BlockIterator.h>
#include <Kiva/Engine/Memory/Module.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Varn::Kiva::Engine::Memory {

namespace {

// HeaderOf and TrailerOf find both records by address arithmetic alone, so these sizes must hold
// exactly.
static_assert(sizeof(SystemHeapBlockHeader) == kSystemHeapBlockHeaderSize);
static_assert(sizeof(SystemHeapBlockTrailer) == kSystemHeapBlockTrailerSize);

void* AlignedAllocate(std::size_t size, std::size_t alignment) {
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}
void AlignedRelease(void* raw) {
    std::free(raw);
}

SystemHeapBlockHeader* HeaderOf(const void* data) {
    return reinterpret_cast<SystemHeapBlockHeader*>(reinterpret_cast<std::uintptr_t>(data) -
                                                    kSystemHeapBlockHeaderSize);
}
// Reads roundedSize from the header, so that field must be written before the trailer can be
// located.
SystemHeapBlockTrailer* TrailerOf(const void* data) {
    return reinterpret_cast<SystemHeapBlockTrailer*>(reinterpret_cast<std::uintptr_t>(data) +
                                                     HeaderOf(data)->roundedSize);
}

}  // namespace

static_assert(sizeof(SystemHeap) == kSystemHeapModuleSize);

// An empty list is the anchor linked to itself, which spares linking and unlinking any null
// checks.
SystemHeap::SystemHeap()
    : anchor_{&anchor_, &anchor_, 0, nullptr}, allocate_(AlignedAllocate), release_(AlignedRelease) {}

void* SystemHeap::AllocateBlock(Space* space, std::size_t size, std::size_t alignment, const char* label) {
    // At least 16 so that the trailer's pointers stay aligned and data is 16-byte aligned.
    const std::size_t align = std::max<std::size_t>(alignment, 16);
    // Rejects alignments that are not powers of two: 24 & 23 is 16, so 24 fails. An alignment of 0
    // has already become 16.
    if ((align & (align - 1)) != 0 || size > kMaxBlockSize) return nullptr;
    // For 100 bytes at alignment 16, rounded is 112, prefix 32 and total 176. At alignment 64 they
    // are 128, 64 and 224, with the header in the last 32 bytes of the prefix.
    const std::size_t rounded = (size + align - 1) & ~(align - 1);
    const std::size_t prefix = std::max(kSystemHeapBlockHeaderSize, align);
    const std::size_t total = prefix + rounded + kSystemHeapBlockTrailerSize;
    const std::size_t budget = space->GetDataSize();
    // Header, trailer and padding count too: with a budget of 256 and 176 in use, another 176 does
    // not fit in the remaining 80.
    if (budget != 0 && budget - bytesInUse_ < total) return nullptr;
    void* raw = allocate_(total, align);
    if (!raw) return nullptr;

    auto* data = static_cast<unsigned char*>(raw) + prefix;
    SystemHeapBlockHeader* header = HeaderOf(data);
    header->roundedSize = rounded;
    header->owner = space;
    *TrailerOf(data) = SystemHeapBlockTrailer{raw, total, align, label};
    // New blocks go in at the front, so a walk meets the newest first.
    header->prev = &anchor_;
    header->next = anchor_.next;
    anchor_.next->prev = header;
    anchor_.next = header;
    bytesInUse_ += total;
    return data;
}

void SystemHeap::ReleaseBlock(SystemHeapBlockHeader* header) {
    header->prev->next = header->next;
    header->next->prev = header->prev;
    // The trailer lies inside the memory being released, so its total is taken off before the
    // release.
    const SystemHeapBlockTrailer* trailer = TrailerOf(header + 1);
    bytesInUse_ -= trailer->total;
    release_(trailer->raw);
}

void* SystemHeap::Allocate(Space* space, std::size_t size, const AllocTag& tag, const char* label) {
    return AllocateBlock(space, size, tag.alignment, label);
}

void SystemHeap::Free(Space* space, void* data) {
    SystemHeapBlockHeader* header = HeaderOf(data);
    if (header->owner != space)
        plat::os::fatal("Memory: block %p freed into space %s, which does not own it", data,
                        space->GetName() ? space->GetName() : "Unknown");
    ReleaseBlock(header);
}

// Moves the block even when it shrinks, keeping its alignment and label. Old and new block exist
// together for a moment, so a budget must have room for both.
void* SystemHeap::Reallocate(Space* space, void* data, std::size_t newSize) {
    SystemHeapBlockHeader* header = HeaderOf(data);
    if (header->owner != space)
        plat::os::fatal("Memory: block %p reallocated in space %s, which does not own it", data,
                        space->GetName() ? space->GetName() : "Unknown");
    const SystemHeapBlockTrailer* trailer = TrailerOf(data);
    void* moved = AllocateBlock(space, newSize, trailer->alignment, trailer->label);
    // Failure leaves the old block untouched; the caller sees null.
    if (!moved) return nullptr;
    // Growing from 100 to 200 bytes copies the old 112 rounded bytes; shrinking to 40 copies 48.
    std::memcpy(moved, data, std::min<std::size_t>(header->roundedSize, HeaderOf(moved)->roundedSize));
    ReleaseBlock(header);
    return moved;
}

// Gives the rounded size, not the requested one: 112 for a request of 100 at alignment 16.
std::uint32_t SystemHeap::GetBlockSize(const void* data) const {
    return static_cast<std::uint32_t>(HeaderOf(data)->roundedSize);
}

const char* SystemHeap::GetBlockLabel(const void* data) const {
    return TrailerOf(data)->label;
}

// The anchor is not a block, so reaching it is reported as null, here and in NextBlock.
const SystemHeapBlockHeader* SystemHeap::FirstBlock() const {
    return anchor_.next == &anchor_ ? nullptr : anchor_.next;
}

const SystemHeapBlockHeader* SystemHeap::NextBlock(const SystemHeapBlockHeader* block) const {
    return block->next == &anchor_ ? nullptr : block->next;
}

void SystemHeap::Describe(const SystemHeapBlockHeader* block, BlockInfo& info) {
    const void* data = block + 1;
    const SystemHeapBlockTrailer* trailer = TrailerOf(data);
    info.address = reinterpret_cast<std::uintptr_t>(trailer->raw);
    info.size = trailer->total;
    // Released blocks leave the list at once, so a listed block is in use.
    info.used = true;
    info.label = trailer->label;
    info.dataAddress = reinterpret_cast<std::uintptr_t>(data);
    info.dataSize = block->roundedSize;
}

}  // namespace Varn::Kiva::Engine::Memory
