// A movable-memory space over the C runtime heap: the same interface as a separate heap,
// but nothing ever moves, Lock does not pin and listeners are not kept. Used when no region
// is configured for a movable space.
#pragma once
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <Kiva/Engine/Memory/Alternative/Link.h>
#include <plat/os/Sync.h>

#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Memory::Alternative {

class SystemHeapSpace;

// Null when the object cannot be had. Destroy with destroyAlternativeSpace.
SystemHeapSpace* createSystemHeapSpace(const char* name);
void destroySystemHeapSpace(SystemHeapSpace* space);

class SystemHeapSpace final : public ISpace {
public:
    explicit SystemHeapSpace(const char* name) : name_(name) {}
    // Unlinks the blocks still allocated (their memory is not released).
    ~SystemHeapSpace() override;
    SystemHeapSpace(const SystemHeapSpace&) = delete;
    SystemHeapSpace& operator=(const SystemHeapSpace&) = delete;

    ISpace* GetSpace() override { return this; }
    std::uint32_t GetKind() override { return kSystemHeapSpace; }
    IHandle* AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) override;
    void FreeHandle(IHandle* handle) override;
    void CompactLow() override {}
    void NotifyCompactionCandidates() override {}
    void CompactAlternating() override {}
    std::size_t GetSize() override { return 0; }
    void* GetMemory() override { return nullptr; }
    const char* GetName() override { return name_; }
    void Lock() override { lock_.Enter(); }
    void Unlock() override { lock_.Leave(); }
    bool IsCompacting() override { return false; }
    void SetHooks(HandleAllocHook allocHook, HandleFreeHook freeHook) override;
    IDebugSpace* GetDebugSpace() override { return &debug_; }

private:
    friend class SystemHeapBlock;

    class DebugView final : public IDebugSpace, public IDebugBlock {
    public:
        explicit DebugView(SystemHeapSpace* space) : space_(space) {}
        IDebugBlock* First() override;
        IDebugBlock* Next() override;
        void* GetAddress() override;
        std::uint32_t GetSize() override;
        std::uint32_t GetAlignment() override;
        const char* GetLabel() override;
        bool IsUsed() override { return true; }
        bool IsPinned() override { return true; }
        void* GetRecord() override;
        std::uint32_t GetSubHandleCount() override { return 0; }
        std::uint32_t GetListenerCount() override { return 0; }

    private:
        SystemHeapSpace* space_;
        Link* cursor_ = nullptr;
    };

    const char* name_;
    plat::os::CriticalSection lock_;
    Link blocks_;  // oldest first
    HandleAllocHook allocHook_ = nullptr;
    HandleFreeHook freeHook_ = nullptr;
    DebugView debug_{this};
};

}  // namespace Varn::Kiva::Engine::Memory::Alternative
