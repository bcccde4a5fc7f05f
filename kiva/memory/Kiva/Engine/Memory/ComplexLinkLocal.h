// Private to kiva/memory: the complex-link block moves that every allocation and free makes,
// inline so that the space's own calls run them without a call through the module's table.
#pragma once
#include <Kiva/Engine/Memory/Module.h>
#include <plat/os/Process.h>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Varn::Kiva::Engine::Memory::Detail {

using Header = ComplexLinkBlockHeader;
inline constexpr std::uintptr_t kHeader = kComplexLinkHeaderSize;
static_assert(sizeof(Header) == kComplexLinkHeaderSize);

inline Header* Next(const Header* b) {
    return reinterpret_cast<Header*>(b->link);
}
inline Header* Prev(const Header* b) {
    return reinterpret_cast<Header*>(b->owner);
}
inline Header* Following(const Header* b) {
    return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(b) + kHeader + b->size);
}
inline Header* Preceding(const Header* b) {
    return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(b) - kHeader - b->PrevSize());
}
inline void SetPrevSize(Header* b, std::uintptr_t size) {
    b->prevSizeUsed = (size << 1) | (b->prevSizeUsed & 1u);
}
inline std::uint32_t ClassOfSize(std::uintptr_t size) {
    return static_cast<std::uint32_t>(std::bit_width(size));
}
inline Header* HeaderOfData(const void* data) {
    return reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(data) - kHeader);
}

// A block in use keeps its size until it is freed, so the thread freeing it may read the size
// before it takes the lock and fetch the header after the block meanwhile.
inline void PrefetchFollowing(const void* data) {
    __builtin_prefetch(static_cast<const unsigned char*>(data) + HeaderOfData(data)->size);
}

}  // namespace Varn::Kiva::Engine::Memory::Detail

namespace Varn::Kiva::Engine::Memory {

inline void ComplexLink::Unlink(ComplexLinkBlockHeader* block) {
    using namespace Detail;
    Prev(block)->link = block->link;
    Next(block)->owner = block->owner;
}

inline void ComplexLink::InsertAfter(ComplexLinkBlockHeader* node, ComplexLinkBlockHeader* block) {
    using namespace Detail;
    block->link = node->link;
    block->owner = reinterpret_cast<std::uintptr_t>(node);
    Next(node)->owner = reinterpret_cast<std::uintptr_t>(block);
    node->link = reinterpret_cast<std::uintptr_t>(block);
}

inline std::uintptr_t ComplexLink::BoundOf(std::uint32_t cls) const {
    return heads_[cls].PrevSize();
}

inline void ComplexLink::SetBound(std::uint32_t cls, std::uintptr_t bound) {
    heads_[cls].prevSizeUsed = (bound << 1) | 1u;
}

inline void ComplexLink::RaiseBound(std::uint32_t cls, std::uintptr_t size) {
    if (size > BoundOf(cls)) SetBound(cls, size);
}

inline void ComplexLink::InsertFront(ComplexLinkBlockHeader* block) {
    const std::uint32_t cls = Detail::ClassOfSize(block->size);
    RaiseBound(cls, block->size);
    InsertAfter(Head(cls), block);
}

inline void ComplexLink::InsertBack(ComplexLinkBlockHeader* block) {
    const std::uint32_t cls = Detail::ClassOfSize(block->size);
    RaiseBound(cls, block->size);
    InsertAfter(Detail::Prev(Head((cls + 1) % kComplexLinkClassCount)), block);
}

inline ComplexLinkBlockHeader* ComplexLink::FirstFit(std::uintptr_t n) {
    using namespace Detail;
    // First fit from the request's own class upwards; smaller classes are never visited. A
    // class whose blocks are all smaller than the request is passed over whole: the walk
    // would visit each of them and take none.
    for (std::uint32_t cls = ClassOfSize(n); cls < kComplexLinkClassCount; ++cls) {
        if (BoundOf(cls) < n) continue;
        // Above class 0 only the next class head has size 0, and it fits no request, so one
        // word tells a fit, a smaller block and the end of the class apart.
        std::uintptr_t largest = 0;
        Header* node = Next(Head(cls));
        std::uintptr_t s;
        while ((s = node->size) < n) {
            if (s == 0) break;
            largest = std::max(largest, s);
            node = Next(node);
        }
        if (s >= n) return node;
        SetBound(cls, largest);  // every block of the class seen: the bound is exact
    }
    return nullptr;
}

inline void* ComplexLink::Carve(Space* space, ComplexLinkBlockHeader* block, std::uintptr_t n,
                                const char* label) {
    using namespace Detail;
    // Split only when the rest can carry a header; otherwise the block goes out whole.
    if (block->size >= n + kHeader) {
        auto* rest = reinterpret_cast<Header*>(reinterpret_cast<std::uintptr_t>(block) + kHeader + n);
        rest->size = block->size - n - kHeader;
        rest->prevSizeUsed = n << 1;
        InsertBack(rest);
        SetPrevSize(Following(rest), rest->size);
        block->size = n;
        freeBytes_ -= static_cast<std::uint32_t>(kHeader);
    }
    block->prevSizeUsed |= 1u;
    block->link = reinterpret_cast<std::uintptr_t>(label);
    block->owner = reinterpret_cast<std::uintptr_t>(space);
    freeBytes_ -= static_cast<std::uint32_t>(block->size);
    lowestFreeBytes_ = std::min(lowestFreeBytes_, freeBytes_);
    void* data = block + 1;
    if (space->GetFill()) std::memset(data, 0xAA, block->size);
    return data;
}

inline void* ComplexLink::TakeBlock(Space* space, std::size_t size, const AllocTag& tag, const char* label) {
    if (size > kMaxBlockSize) return nullptr;
    const std::uintptr_t n = (size + 15) & ~std::uintptr_t{15};
    // Headers sit on 16-byte boundaries, so the default alignment never pads.
    if (tag.alignment > 16 || n == 0) return TakeAligned(space, n, tag, label);
    ComplexLinkBlockHeader* block = FirstFit(n);
    if (!block) return nullptr;
    Unlink(block);
    return Carve(space, block, n, label);
}

inline void ComplexLink::ReturnBlock(Space* space, void* data) {
    using namespace Detail;
    Header* block = HeaderOfData(data);
    if (!block->Used())
        plat::os::fatal("Memory: block %p in space %s is not in use (freed twice?)", data,
                        space->GetName() ? space->GetName() : "Unknown");
    if (block->owner != reinterpret_cast<std::uintptr_t>(space))
        plat::os::fatal("Memory: block %p freed into space %s, which does not own it", data,
                        space->GetName() ? space->GetName() : "Unknown");

    freeBytes_ += static_cast<std::uint32_t>(block->size);
    Header* before = Preceding(block);
    if (!before->Used()) {
        Unlink(before);
        before->size += kHeader + block->size;
        block = before;
        freeBytes_ += static_cast<std::uint32_t>(kHeader);
    }
    Header* after = Following(block);
    if (!after->Used()) {
        Unlink(after);
        block->size += kHeader + after->size;
        freeBytes_ += static_cast<std::uint32_t>(kHeader);
    }
    block->prevSizeUsed &= ~std::uintptr_t{1};
    SetPrevSize(Following(block), block->size);
    InsertFront(block);
    if (space->GetFill()) std::memset(block + 1, 0xAA, block->size);
}

}  // namespace Varn::Kiva::Engine::Memory
