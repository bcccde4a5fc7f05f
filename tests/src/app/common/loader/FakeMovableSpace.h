// A movable-memory space double for the loader tests: fixed-memory handles from the C
// heap, a byte capacity, and a switch or a deadline (on the manual clock) that makes every
// allocation fail, so the waits on a full space can be driven.
#pragma once
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>

#include <Kiva/Engine/Memory/AllocTag.h>
#include <Kiva/Engine/Memory/Alternative/Handle.h>
#include <Kiva/Engine/Memory/Alternative/ISpace.h>
#include <plat/os/Clock.h>

namespace vireo::loader::test {

namespace Alt = Varn::Kiva::Engine::Memory::Alternative;

class FakeMovableSpace;

// A fixed-memory handle that names its space, as a movable space's handles do.
class FakeHandle final : public Alt::Handle {
public:
    FakeHandle(Alt::ISpace* space, void* address, std::uint32_t size, std::uint32_t alignment, const char* label)
        : Alt::Handle(address, size, alignment, label), space_(space) {}
    Alt::ISpace* GetSpace() override { return space_; }
    void* Lock() override {
        ++locks;
        return GetAddress();
    }
    void Unlock() override { --locks; }
    int locks = 0;

private:
    Alt::ISpace* space_;
};

class FakeMovableSpace final : public Alt::ISpace {
public:
    explicit FakeMovableSpace(std::size_t capacity) : capacity_(capacity) {}
    ~FakeMovableSpace() override {
        for (Alt::IHandle* h : live_) release(h);
    }
    Alt::ISpace* GetSpace() override { return this; }
    std::uint32_t GetKind() override { return Alt::kSeparateHeapSpace; }
    Alt::IHandle* AllocateHandle(std::size_t size, std::uint32_t alignment, const char* label) override {
        std::lock_guard<std::mutex> hold(lock_);
        ++attempts;
        lastAlignment = alignment;
        if (full || plat::os::milliseconds() < fullUntilMs || used_ + size > capacity_) return nullptr;
        const std::size_t rounded = (size + alignment - 1) / alignment * alignment;
        void* memory = std::aligned_alloc(alignment, rounded ? rounded : alignment);
        std::memset(memory, 0xcd, rounded);
        auto* h = new (Varn::Kiva::Engine::Memory::MakeTag("Test.FakeSpace"))
            FakeHandle(this, memory, std::uint32_t(size), alignment, label);
        used_ += size;
        live_.insert(h);
        return h;
    }
    void FreeHandle(Alt::IHandle* handle) override {
        std::lock_guard<std::mutex> hold(lock_);
        if (!handle) return;
        if (!live_.erase(handle)) std::abort();  // not ours: the loaders must never do this
        release(handle);
        ++frees;
    }
    void CompactLow() override {}
    void NotifyCompactionCandidates() override {}
    void CompactAlternating() override {}
    std::size_t GetSize() override { return capacity_; }
    void* GetMemory() override { return nullptr; }
    const char* GetName() override { return "FakeMovableSpace"; }
    void Lock() override {}
    void Unlock() override {}
    bool IsCompacting() override { return false; }
    void SetHooks(Alt::HandleAllocHook, Alt::HandleFreeHook) override {}
    Alt::IDebugSpace* GetDebugSpace() override { return nullptr; }

    std::size_t liveCount() {
        std::lock_guard<std::mutex> hold(lock_);
        return live_.size();
    }

    bool full = false;
    std::uint32_t fullUntilMs = 0;  // allocations fail while the clock is below this
    int attempts = 0;
    int frees = 0;
    std::uint32_t lastAlignment = 0;

private:
    void release(Alt::IHandle* h) {
        used_ -= h->GetSize();
        std::free(h->GetAddress());
        delete static_cast<FakeHandle*>(h);
    }
    std::mutex lock_;
    std::size_t capacity_;
    std::size_t used_ = 0;
    std::set<Alt::IHandle*> live_;
};

}  // namespace vireo::loader::test
