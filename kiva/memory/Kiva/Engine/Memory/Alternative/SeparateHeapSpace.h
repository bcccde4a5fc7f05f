// A movable-memory space over a region the caller supplies. The region holds nothing but
// data: every block, used or free, has a record from the block-record pool, listeners have
// records from the listener-record pool, so compaction can slide unpinned blocks into holes.
// Allocation is first fit from the highest address; the pools must outlive the space, and an
// empty pool stops the program.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/Link.h>
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::Memory::Alternative {

class FixedAllocatorCompound;
class SeparateHeapBlock;
class SeparateHeapSpace;

// Called before a block's data is moved to newAddress.
using BeforeMoveFunction = void (*)(IHandle* handle, void* newAddress);
using MoveFunction = void* (*)(void* destination, const void* source, std::size_t count);
using FillFunction = void (*)(void* destination, int byte, std::size_t count);

// Largest region: a move's delta must fit the listeners' signed 32-bit displacement.
constexpr std::size_t kMaxSeparateHeapSize = 0x7FFFFFFF;

// The space object comes from parent under "Kiva.Memory.Alternative". Null, with a log line,
// when parent cannot supply it, when parent or memory is null, or when size is above
// kMaxSeparateHeapSize. destroyAlternativeSpace returns it to parent.
SeparateHeapSpace* createSeparateHeapSpace(std::size_t size, void* memory, Space* parent,
                                           FixedAllocatorCompound* blockRecordPool,
                                           FixedAllocatorCompound* listenerRecordPool, const char* name);

class SeparateHeapSpace final : public ISpace {
public:
    SeparateHeapSpace(std::size_t size, void* memory, Space* parent, FixedAllocatorCompound* blockRecordPool,
                      FixedAllocatorCompound* listenerRecordPool, const char* name);
    // Returns every record to its pool; the region's bytes are not touched.
    ~SeparateHeapSpace() override;
    SeparateHeapSpace(const SeparateHeapSpace&) = delete;
    SeparateHeapSpace& operator=(const SeparateHeapSpace&) = delete;

    ISpace* GetSpace() override { return this; }
    std::uint32_t GetKind() override { return kSeparateHeapSpace; }
    IHandle* AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) override;
    void FreeHandle(IHandle* handle) override;
    void CompactLow() override;
    void NotifyCompactionCandidates() override;
    void CompactAlternating() override;
    std::size_t GetSize() override { return size_; }
    void* GetMemory() override { return memory_; }
    const char* GetName() override { return name_; }
    void Lock() override { lock_.Enter(); }
    void Unlock() override { lock_.Leave(); }
    bool IsCompacting() override;
    void SetHooks(HandleAllocHook allocHook, HandleFreeHook freeHook) override;
    IDebugSpace* GetDebugSpace() override { return &debug_; }

    // Replaces the functions a pass uses; null restores the default (no hook, memmove,
    // memcpy, no fill). Not while a pass runs.
    void SetMoveFunctions(BeforeMoveFunction beforeMove, MoveFunction move, MoveFunction copy,
                          FillFunction fill);
    Space* GetParent() const { return parent_; }

private:
    friend class SeparateHeapBlock;

    class DebugView final : public IDebugSpace, public IDebugBlock {
    public:
        explicit DebugView(SeparateHeapSpace* space) : space_(space) {}
        IDebugBlock* First() override;
        IDebugBlock* Next() override;
        void* GetAddress() override;
        std::uint32_t GetSize() override;
        std::uint32_t GetAlignment() override;
        const char* GetLabel() override;
        bool IsUsed() override;
        bool IsPinned() override;
        void* GetRecord() override;
        std::uint32_t GetSubHandleCount() override;
        std::uint32_t GetListenerCount() override;

    private:
        SeparateHeapSpace* space_;
        Link* cursor_ = nullptr;
    };

    SeparateHeapBlock* NewRecord();
    void ReleaseRecord(SeparateHeapBlock* record);
    HandleListenerElement* NewListenerRecord();
    void ReleaseListenerRecord(HandleListenerElement* record);
    SeparateHeapBlock* NewFreeRecord(unsigned char* address, std::size_t size);
    // Neighbours in address order; null at either end of the region.
    SeparateHeapBlock* Above(SeparateHeapBlock* record);
    SeparateHeapBlock* Below(SeparateHeapBlock* record);
    SeparateHeapBlock* Lowest();
    SeparateHeapBlock* Highest();

    void LowPass(bool dryRun);
    void HighPass();
    // Slides an adjacent block down into the hole right below it (the ranges may overlap).
    void SlideDown(SeparateHeapBlock* hole, SeparateHeapBlock* block, unsigned char* to);
    // Moves a block into a hole it does not overlap, merging the range it leaves.
    void MoveInto(SeparateHeapBlock* hole, SeparateHeapBlock* block, unsigned char* to, bool adjacent);
    void Notify(SeparateHeapBlock* block, std::int32_t delta);

    std::size_t size_;
    unsigned char* memory_;
    Space* parent_;
    FixedAllocatorCompound* blockPool_;
    FixedAllocatorCompound* listenerPool_;
    const char* name_;
    BeforeMoveFunction beforeMove_;
    MoveFunction move_;
    MoveFunction copy_;
    FillFunction fill_;
    plat::os::CriticalSection lock_;
    Link blocks_;  // descending address order: blocks_.next is the highest record
    bool compacting_ = false;
    bool direction_ = false;  // false: the next alternating pass runs high
    HandleAllocHook allocHook_ = nullptr;
    HandleFreeHook freeHook_ = nullptr;
    DebugView debug_{this};
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
