/*
 * Carves bank blocks out of one area taken at construction, with a header in front of each payload
 * and a list of free blocks in address order. Allocate picks a free block, cuts the payload from
 * its front or back and records in the header what Free needs to rebuild the whole piece. Free
 * hands that piece to Insert, which restores the order and merges touching neighbours. The list
 * ends and block sizes are shared state, so Allocate, Free and the two counters hold lock_; Insert
 * and Unlink rely on Free and Allocate holding it.
 */
#include <Kiva/Engine/Sd/Driver/BankParamHeap.h>
#include <Kiva/Engine/Sd/SdMemoryAllocator.h>

namespace Varn::Kiva::Engine::Sd::Driver {
namespace {

using Byte = std::uint8_t;
constexpr std::size_t kGrain = 8;
// With 8-byte pointers the header is 24 bytes and this is 28; since sizes are multiples of 8, a
// split really starts at 32 bytes, leaving 8 bytes of payload.
constexpr std::size_t kLeastRemainder = BankParamHeap::kHeaderSize + 4;

std::uintptr_t Address(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p);
}
Byte* AlignUp(Byte* p, std::size_t a) {
    return reinterpret_cast<Byte*>((Address(p) + a - 1) & ~std::uintptr_t(a - 1));
}
Byte* AlignDown(Byte* p, std::size_t a) {
    return reinterpret_cast<Byte*>(Address(p) & ~std::uintptr_t(a - 1));
}

Byte* StartOf(BankParamHeap::BlockHeader* b) {
    return reinterpret_cast<Byte*>(b);
}
// A free block's header is at its start, so its end is its payload's end.
Byte* EndOf(BankParamHeap::BlockHeader* b) {
    return StartOf(b) + BankParamHeap::kHeaderSize + b->size;
}

}  // namespace

BankParamHeap::BankParamHeap(std::size_t size) {
    // Rounded down, so 1030 becomes 1024 and the header arithmetic never runs past the area.
    size = size / kGrain * kGrain;
    if (size < kLeastRemainder) return;
    area_ = SdMemoryAllocator::Allocate(size, kLabelSoundDriver);
    if (!area_) return;
    size_ = size;
    auto* block = static_cast<BlockHeader*>(area_);
    *block = BlockHeader{0, 0, std::uint32_t(size - kHeaderSize), nullptr, nullptr};
    first_ = last_ = block;
}

BankParamHeap::~BankParamHeap() {
    SdMemoryAllocator::Free(area_);
}

// A missing neighbour means the block stood at that end of the list, so first_ or last_ moves
// instead. The block's own links and size stay as they were.
void BankParamHeap::Unlink(BlockHeader* block) {
    (block->prev ? block->prev->next : first_) = block->next;
    (block->next ? block->next->prev : last_) = block->prev;
}

void* BankParamHeap::Allocate(std::size_t size, std::size_t alignment, bool fromFront) {
    if (size == 0) return nullptr;
    size = (size + kGrain - 1) / kGrain * kGrain;
    if (alignment < kGrain) alignment = kGrain;
    plat::os::ScopedCriticalSection guard(lock_);
    BlockHeader* best = nullptr;
    for (BlockHeader* b = fromFront ? first_ : last_; b; b = fromFront ? b->next : b->prev) {
        Byte* start = StartOf(b);
        Byte* end = EndOf(b);
        bool fits;
        std::size_t slack;
        if (fromFront) {
            Byte* payload = AlignUp(start + kHeaderSize, alignment);
            fits = payload <= end && std::size_t(end - payload) >= size;
            slack = fits ? std::size_t(end - payload) - size : 0;
        } else {
            Byte* payload = std::size_t(end - start) >= size ? AlignDown(end - size, alignment) : nullptr;
            fits = payload && payload >= start + kHeaderSize;
            // Counts the bytes left ahead of the header; padding behind the payload from aligning
            // down is not counted.
            slack = fits ? std::size_t(payload - kHeaderSize - start) : 0;
        }
        if (!fits) continue;
        // The strict comparison keeps the block met first among equal sizes, the one nearest the
        // end being allocated from.
        if (!best || b->size < best->size) best = b;
        if (slack == 0) {
            best = b;
            break;
        }
    }
    if (!best) return nullptr;
    Byte* start = StartOf(best);
    Byte* end = EndOf(best);
    Byte* payload;
    if (fromFront) {
        payload = AlignUp(start + kHeaderSize, alignment);
        // For a 1024-byte block at address 0, a request of 100 bytes aligned to 64 becomes 104:
        // payload at 64, rest at 168, and the 856 bytes left make a free block of size 832.
        Byte* rest = payload + size;  // 8-aligned: sizes and payloads are
        BlockHeader* prev = best->prev;
        BlockHeader* next = best->next;
        if (std::size_t(end - rest) >= kLeastRemainder) {
            auto* remainder = reinterpret_cast<BlockHeader*>(rest);
            *remainder = BlockHeader{0, 0, std::uint32_t(end - rest - kHeaderSize), next, prev};
            (prev ? prev->next : first_) = remainder;
            (next ? next->prev : last_) = remainder;
            end = rest;
        } else {
            Unlink(best);
        }
    } else {
        payload = AlignDown(end - size, alignment);
        Byte* header = payload - kHeaderSize;
        if (std::size_t(header - start) >= kLeastRemainder) {
            // The same request from the back puts the payload at 896 and its header at 872, so the
            // front keeps size 848 and its place in the list.
            best->size = std::uint32_t(header - start - kHeaderSize);  // the front part stays free
            start = header;
        } else {
            Unlink(best);
        }
    }
    auto* used = reinterpret_cast<BlockHeader*>(payload - kHeaderSize);
    used->unused = 0;
    // Alignment padding, or a front piece too small to split off, is remembered here; in the front
    // example the header is at 40, so back is 40 and Free returns to 0.
    used->back = std::uint16_t(reinterpret_cast<Byte*>(used) - start);
    used->size = std::uint32_t(end - payload);
    used->next = used->prev = nullptr;
    return payload;
}

void BankParamHeap::Insert(BlockHeader* block) {
    BlockHeader* next = first_;
    while (next && next < block) next = next->next;
    BlockHeader* prev = next ? next->prev : last_;
    block->next = next;
    block->prev = prev;
    (prev ? prev->next : first_) = block;
    (next ? next->prev : last_) = block;
    // The following block is merged first, so that a preceding one then absorbs both in one step.
    // The swallowed header becomes payload, hence the added kHeaderSize.
    if (next && EndOf(block) == StartOf(next)) {
        block->size += std::uint32_t(kHeaderSize + next->size);
        Unlink(next);
    }
    if (prev && EndOf(prev) == StartOf(block)) {
        prev->size += std::uint32_t(kHeaderSize + block->size);
        Unlink(block);
    }
}

void BankParamHeap::Free(void* payload) {
    if (!payload) return;
    plat::os::ScopedCriticalSection guard(lock_);
    auto* used = reinterpret_cast<BlockHeader*>(static_cast<Byte*>(payload) - kHeaderSize);
    Byte* start = reinterpret_cast<Byte*>(used) - used->back;
    // Must be worked out before the new header is written, because with back 0 it lands on the
    // used header and replaces its size.
    Byte* end = static_cast<Byte*>(payload) + used->size;
    auto* block = reinterpret_cast<BlockHeader*>(start);
    *block = BlockHeader{0, 0, std::uint32_t(end - start - kHeaderSize), nullptr, nullptr};
    Insert(block);
}

std::size_t BankParamHeap::GetFreeBytes() const {
    plat::os::ScopedCriticalSection guard(lock_);
    std::size_t total = 0;
    // Headers are left out, so merging two blocks raises the total by kHeaderSize, and the sum can
    // exceed the largest request that fits.
    for (BlockHeader* b = first_; b; b = b->next) total += b->size;
    return total;
}

std::int32_t BankParamHeap::GetFreeBlockCount() const {
    plat::os::ScopedCriticalSection guard(lock_);
    std::int32_t n = 0;
    for (BlockHeader* b = first_; b; b = b->next) ++n;
    return n;
}

}  // namespace Varn::Kiva::Engine::Sd::Driver
