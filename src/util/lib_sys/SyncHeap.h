// A LockedHeap behind a critical section, so any thread may allocate and free.
// Exhaustion stops the program: callers never see null.
#pragma once
#include <plat/os/Sync.h>

#include <cstdint>

namespace vireo {

class LockedHeap;

class SyncHeap {
public:
    // Borrows heap (built without its own lock); the heap outlives this object.
    explicit SyncHeap(LockedHeap* heap) : heap_(heap) {}
    SyncHeap(const SyncHeap&) = delete;
    SyncHeap& operator=(const SyncHeap&) = delete;

    // 16-byte aligned; a heap that cannot serve stops the program.
    void* allocate(std::uint32_t size);
    // size is accepted and not used; null does nothing.
    void free(void* block, std::uint32_t size = 0);
    LockedHeap* heap() const { return heap_; }

private:
    LockedHeap* heap_;
    plat::os::CriticalSection lock_;
};

}  // namespace vireo
