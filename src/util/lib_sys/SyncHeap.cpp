/*
 * Each call holds the critical section from entry to return, so the heap, which has no lock of its
 * own, serves one thread at a time.
 */
#include <plat/os/Process.h>
#include <util/lib_sys/LockedHeap.h>
#include <util/lib_sys/SyncHeap.h>

namespace vireo {

void* SyncHeap::allocate(std::uint32_t size) {
    plat::os::ScopedCriticalSection guard(lock_);
    void* block = heap_->allocate(static_cast<std::int32_t>(size), false, LockedHeap::kGranule);
    // Still under the guard, so the free count printed is the one this request met.
    if (!block)
        plat::os::fatal("SyncHeap: %u bytes could not be had (%u bytes free)", size, heap_->freeBytes());
    return block;
}

void SyncHeap::free(void* block, std::uint32_t) {
    plat::os::ScopedCriticalSection guard(lock_);
    heap_->free(block);
}

}  // namespace vireo
