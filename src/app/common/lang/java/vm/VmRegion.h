// The script machine's one memory region. Every address a script value can hold (heap
// blocks, class memory, constant texts, host argument texts) lies in it and is stored as a
// 32-bit offset from its base, so slots, reference-array elements and prepared class
// images keep their 32-bit layout on a 64-bit host. Offset 0 is never a block: it is null.
// The region is reserved once and lives until exit; its allocator is thread-safe.
#pragma once
#include <cstddef>
#include <cstdint>

namespace vireo::lang::java {

using VmAddr = std::uint32_t;

constexpr std::size_t kVmRegionDefaultBytes = 64u << 20;

namespace detail {
extern std::uint8_t* g_regionBase;
extern std::size_t g_regionBytes;
}  // namespace detail

// Reserves the region (bytes rounded up to 1 MiB, at most 2 GiB) the first time; later calls
// do nothing and return true. False when the address space cannot be had.
bool initVmRegion(std::size_t bytes = kVmRegionDefaultBytes);

// 16-byte aligned, zero-filled bytes of the region; null when size is 0 or it is full.
void* vmAllocate(std::size_t size);
// Null does nothing; a pointer that is not a region block stops the program.
void vmFree(void* block);
// Free bytes left in the region's allocator.
std::size_t vmFreeBytes();

inline std::uint8_t* vmBase() {
    return detail::g_regionBase;
}
// The address of an offset; 0 gives null.
inline void* vmPtr(VmAddr a) {
    return a ? detail::g_regionBase + a : nullptr;
}
inline bool vmContains(const void* p) {
    auto* b = static_cast<const std::uint8_t*>(p);
    return b > detail::g_regionBase && b < detail::g_regionBase + detail::g_regionBytes;
}
// The offset of a region address; null gives 0. An address outside the region stops the
// program: it would not fit a slot.
VmAddr vmOffsetChecked(const void* p);
inline VmAddr vmOffset(const void* p) {
    return p ? static_cast<VmAddr>(static_cast<const std::uint8_t*>(p) - detail::g_regionBase) : 0;
}
// The text at an offset, or "" for 0.
inline const char* vmText(VmAddr a) {
    return a ? reinterpret_cast<const char*>(detail::g_regionBase + a) : "";
}

}  // namespace vireo::lang::java
