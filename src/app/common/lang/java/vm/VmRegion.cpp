/*
 * Hands out zeroed blocks from one committed span. initVmRegion has to succeed before vmAllocate
 * returns anything but null, and script offsets are measured from the base it publishes.
 */
#include "VmRegion.h"

#include <plat/os/Process.h>
#include <util/lib_sys/LockedHeap.h>

#include <cstring>

namespace vireo::lang::java {

namespace detail {
std::uint8_t* g_regionBase = nullptr;
std::size_t g_regionBytes = 0;
}  // namespace detail

namespace {
LockedHeap* g_regionHeap = nullptr;
}

bool initVmRegion(std::size_t bytes) {
    if (detail::g_regionBase) return true;
    constexpr std::size_t kMiB = 1u << 20;
    // Rounds up to whole MiB: 1 becomes 0x100000, while 0x100000 stays as it is. A size so large
    // that the sum wraps ends as 0, which the next test refuses.
    bytes = (bytes + kMiB - 1) & ~(kMiB - 1);
    if (bytes == 0 || bytes > (std::size_t{2} << 30)) return false;
    void* base = plat::os::reserveAndCommit(bytes);
    if (!base) return false;
    detail::g_regionBase = static_cast<std::uint8_t*>(base);
    detail::g_regionBytes = bytes;
    // The heap's control area sits at the region's start, so no block has offset 0.
    g_regionHeap = LockedHeap::create(base, bytes, -1, true);
    return true;
}

void* vmAllocate(std::size_t size) {
    // The upper limit keeps the cast to int32_t positive.
    if (!g_regionHeap || size == 0 || size > 0x7FFFFFF0u) return nullptr;
    void* p = g_regionHeap->allocate(static_cast<std::int32_t>(size));
    if (p) std::memset(p, 0, size);
    return p;
}

void vmFree(void* block) {
    if (block) g_regionHeap->free(block);
}

std::size_t vmFreeBytes() {
    return g_regionHeap ? g_regionHeap->freeBytes() : 0;
}

VmAddr vmOffsetChecked(const void* p) {
    if (!p) return 0;
    if (!vmContains(p)) plat::os::fatal("[JavaVm] address %p lies outside the script memory region", p);
    return vmOffset(p);
}

}  // namespace vireo::lang::java
