// The memory-management modules that sit behind a space's front object. IModule is the
// slot table both kinds implement; SystemHeap hands out process-heap blocks, ComplexLink
// manages the space's own data area with one segregated free ring. Callers normally go
// through Space; the block layouts are public so that tools and tests can read them.
#pragma once
#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Space.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {

struct BlockInfo;

class IModule {
public:
    virtual ~IModule() = default;  // frees nothing
    virtual void* Allocate(Space* space, std::size_t size, const AllocTag& tag, const char* label) = 0;
    virtual void Free(Space* space, void* data) = 0;
    virtual void* Reallocate(Space* space, void* data, std::size_t newSize) = 0;
    virtual IModule* GetModule() = 0;
    virtual std::uint32_t GetKind() const = 0;
    virtual std::uint32_t GetBlockSize(const void* data) const = 0;
    virtual const char* GetBlockLabel(const void* data) const = 0;
    virtual void Verify(Space* space) = 0;
    virtual std::uint32_t GetLargestFree(Space* space) = 0;
    virtual std::uint32_t GetFreeBytes(Space* space) = 0;
    virtual std::uint32_t GetLowestFreeBytes(Space* space) = 0;
};

// A system-heap block, in address order: padding, this header, roundedSize data bytes, the trailer.
struct SystemHeapBlockHeader {
    SystemHeapBlockHeader* next;
    SystemHeapBlockHeader* prev;
    std::uintptr_t roundedSize;
    Space* owner;
};
struct SystemHeapBlockTrailer {
    void* raw;             // what the aligned allocator returned
    std::uintptr_t total;  // bytes asked of it: prefix + roundedSize + trailer
    std::uintptr_t alignment;
    const char* label;
};

class SystemHeap final : public IModule {
public:
    SystemHeap();
    void* Allocate(Space* space, std::size_t size, const AllocTag& tag, const char* label) override;
    void Free(Space* space, void* data) override;
    void* Reallocate(Space* space, void* data, std::size_t newSize) override;
    IModule* GetModule() override { return this; }
    std::uint32_t GetKind() const override { return kSystemHeap; }
    std::uint32_t GetBlockSize(const void* data) const override;
    const char* GetBlockLabel(const void* data) const override;
    void Verify(Space*) override {}
    std::uint32_t GetLargestFree(Space*) override { return 0; }
    std::uint32_t GetFreeBytes(Space*) override { return 0; }
    std::uint32_t GetLowestFreeBytes(Space*) override { return 0; }

    std::size_t GetBytesInUse() const { return bytesInUse_; }
    // Block walk for BlockIterator: null at the end.
    const SystemHeapBlockHeader* FirstBlock() const;
    const SystemHeapBlockHeader* NextBlock(const SystemHeapBlockHeader* block) const;
    static void Describe(const SystemHeapBlockHeader* block, BlockInfo& info);

private:
    void* AllocateBlock(Space* space, std::size_t size, std::size_t alignment, const char* label);
    void ReleaseBlock(SystemHeapBlockHeader* header);

    SystemHeapBlockHeader anchor_;  // circular list of blocks; empty when it points to itself
    std::size_t bytesInUse_ = 0;
    void* (*allocate_)(std::size_t size, std::size_t alignment);
    void (*release_)(void* raw);
};

// A complex-link block header. Used: {data size, previous size * 2 | 1, label, owner space}.
// Free: {data size, previous size * 2, next in ring, previous in ring}. Ring heads have the
// same shape with size 0 and the used bit set, so block walks never take them; in place of a
// previous size a head holds a bound that no free block of its class exceeds.
struct ComplexLinkBlockHeader {
    std::uintptr_t size;
    std::uintptr_t prevSizeUsed;
    std::uintptr_t link;   // label or next
    std::uintptr_t owner;  // owner space or prev

    bool Used() const { return (prevSizeUsed & 1u) != 0; }
    std::uintptr_t PrevSize() const { return prevSizeUsed >> 1; }
};

class ComplexLink final : public IModule {
public:
    // Lays out the start sentinel, one free block and the end sentinel over the data area
    // (at least kComplexLinkSentinelBytes long).
    ComplexLink(void* dataArea, std::size_t dataSize);
    void* Allocate(Space* space, std::size_t size, const AllocTag& tag, const char* label) override;
    void Free(Space* space, void* data) override;
    [[noreturn]] void* Reallocate(Space* space, void* data, std::size_t newSize) override;
    IModule* GetModule() override { return this; }
    std::uint32_t GetKind() const override { return kComplexLink; }
    std::uint32_t GetBlockSize(const void* data) const override;
    const char* GetBlockLabel(const void* data) const override;
    void Verify(Space* space) override;
    std::uint32_t GetLargestFree(Space* space) override;
    std::uint32_t GetFreeBytes(Space*) override { return freeBytes_; }
    std::uint32_t GetLowestFreeBytes(Space*) override { return lowestFreeBytes_; }

    // 0 for size 0, else the index of the highest set bit plus one.
    static std::uint32_t ClassOf(std::uintptr_t size);
    static ComplexLinkBlockHeader* HeaderOf(const void* data);
    // Block walk for BlockIterator: the block after the start sentinel; null at the end sentinel.
    static ComplexLinkBlockHeader* FirstBlock(Space* space);
    static ComplexLinkBlockHeader* NextBlock(Space* space, const ComplexLinkBlockHeader* block);
    static void Describe(const ComplexLinkBlockHeader* block, BlockInfo& info);

private:
    friend class Space;
    // The work of Allocate and Free, inline for the space's own calls (ComplexLinkLocal.h).
    void* TakeBlock(Space* space, std::size_t size, const AllocTag& tag, const char* label);
    void ReturnBlock(Space* space, void* data);
    ComplexLinkBlockHeader* FirstFit(std::uintptr_t n);  // null when no free block holds n
    // Requests that pad for an alignment above 16, and empty ones.
    void* TakeAligned(Space* space, std::uintptr_t n, const AllocTag& tag, const char* label);
    // Hands out an unlinked free block of at least n bytes, splitting off the rest.
    void* Carve(Space* space, ComplexLinkBlockHeader* block, std::uintptr_t n, const char* label);
    ComplexLinkBlockHeader* Head(std::uint32_t cls) { return &heads_[cls]; }
    static void Unlink(ComplexLinkBlockHeader* block);
    static void InsertAfter(ComplexLinkBlockHeader* node, ComplexLinkBlockHeader* block);
    void InsertFront(ComplexLinkBlockHeader* block);  // right after its class head
    void InsertBack(ComplexLinkBlockHeader* block);   // just before the next class head
    std::uintptr_t BoundOf(std::uint32_t cls) const;
    void SetBound(std::uint32_t cls, std::uintptr_t bound);
    void RaiseBound(std::uint32_t cls, std::uintptr_t size);
    void WalkRing(const ComplexLinkBlockHeader* block, std::size_t limit);

    ComplexLinkBlockHeader heads_[kComplexLinkClassCount];
    std::uint32_t freeBytes_ = 0;
    std::uint32_t lowestFreeBytes_ = 0;
};

}  // namespace Varn::Kiva::Engine::Memory
