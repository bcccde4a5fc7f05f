/*
 * Routes Malloc and Free through replaceable callbacks and, while counting is on, keeps statistics
 * of both. The first Malloc installs the default callbacks if none were set. The callback pointers
 * are plain globals, so they must be set while no other thread allocates, and a block must be
 * freed under the callbacks that allocated it. The temporal buffer is a separate record of a start
 * and a size that Malloc does not use.
 */
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <Kiva/Engine/Vfx/Common/MemoryMap.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

namespace {

// A size of 0 becomes 1, so null means failure and nothing else. std::free takes blocks from both
// malloc and posix_memalign, so DefaultFree needs no case for alignment.
void* DefaultAllocate(std::size_t size, std::uint32_t, std::uint32_t alignment, const char*, const char*,
                      std::int32_t) {
    // The C runtime's own alignment covers 16; larger requests (file images at 256) are kept.
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size ? size : 1);
    void* block = nullptr;
    return posix_memalign(&block, alignment, size ? size : 1) == 0 ? block : nullptr;
}
void DefaultFree(void* block) { std::free(block); }
// 0 stands for an unknown size: Free then counts an unknown free and leaves liveBytes as it was.
std::size_t DefaultSize(void*) { return 0; }
void DefaultSwitch(bool) {}

AllocateCallback gAllocate = nullptr;
FreeCallback gFree = DefaultFree;
SizeCallback gSize = DefaultSize;
SwitchCallback gSwitch = DefaultSwitch;

// Counters are atomic so that effect threads may allocate while another thread counts.
struct Counters {
    std::atomic<std::uint32_t> liveBlocks{0}, liveBytes{0}, allocations{0}, frees{0}, failed{0}, unknownFrees{0};
    std::atomic<bool> counting{false};
};
Counters gCounters;
std::atomic<std::uint8_t> gLastCategory{0};

void* gTemporalStart = nullptr;
std::size_t gTemporalSize = 0;

// The map is built in place in static storage, so creating it never calls Malloc, which itself
// calls SetCallbacks on first use. The 64 spare bytes hold its single entry.
constexpr std::size_t kMapStorage = sizeof(MemoryMap) + 64;
alignas(16) unsigned char gMapStorage[kMapStorage];
MemoryMap* gMemoryMap = nullptr;

}  // namespace

MemoryMap::MemoryMap(std::uint32_t capacity, std::uint32_t tag, bool inPlace)
    : UsIntMap(capacity, sizeof(Key), sizeof(Value), 0, sizeof(MemoryMap), inPlace), tag_(tag) {}

std::uint32_t MemoryMap::GetNeedMemorySize() const {
    const std::uint32_t size = UsIntMap::GetNeedMemorySize();
    return size ? size + objectSize_ : 0;
}

const char* GetCategoryLabel(std::uint32_t category) {
    switch (category) {
    case 0: return "Kiva.Vfx.Must";
    case 1: return "Kiva.Vfx.MustFix";
    case 2: return "Kiva.Vfx.MustTemporary";
    case 3: return "Kiva.Vfx.Unhandled";
    case 8: return "Kiva.Vfx.Instance";
    case 9: return "Kiva.Vfx.Common";
    case 10: return "Kiva.Vfx.Stl";
    case 11: return "Kiva.Vfx.Kax";
    case 12: return "Kiva.Vfx.BaseControl";
    case 13: return "Kiva.Vfx.KaxControl";
    case 14: return "Kiva.Vfx.IntermediateResource";
    case 15: return "Kiva.Vfx.ResourceLoader";
    case 16: return "Kiva.Vfx.VfxResourceFormat";
    case 17: return "Kiva.Vfx.VfxResourceModel";
    case 96: return "Kiva.Vfx.Framework.Kiva";
    case 97: return "Kiva.Vfx.Framework.Kiva.Vfx";
    case 98: return "Kiva.Vfx.Framework.Kiva.Dw";
    case 99: return "Kiva.Vfx.Framework.Kiva.Cut";
    case 100: return "Kiva.Vfx.Framework.Kiva.Lay";
    case 101: return "Kiva.Vfx.Framework.Kiva.Fw";
    default: break;
    }
    return category >= 128 && category <= 191 ? "Kiva.Vfx.Application" : "Kiva.Vfx.Unknown";
}

// Each null argument falls back to its default on its own, so a custom allocate given without its
// free would have its blocks passed to std::free. The memory map is rebuilt empty on each call.
void SetCallbacks(AllocateCallback allocate, FreeCallback free, SizeCallback sizeQuery, SwitchCallback notify) {
    gAllocate = allocate ? allocate : DefaultAllocate;
    gFree = free ? free : DefaultFree;
    gSize = sizeQuery ? sizeQuery : DefaultSize;
    gSwitch = notify ? notify : DefaultSwitch;
    if (gMemoryMap) gMemoryMap->~MemoryMap();
    gMemoryMap = new (gMapStorage) MemoryMap(1, 0, true);
}

void ResetCallbacks() {
    gAllocate = nullptr;
    gFree = DefaultFree;
    gSize = DefaultSize;
    gSwitch = DefaultSwitch;
    if (gMemoryMap) gMemoryMap->~MemoryMap();
    gMemoryMap = nullptr;
}

// The defaults that Malloc installs on first use do not count as callbacks.
bool HasCallbacks() { return gAllocate != nullptr && gAllocate != DefaultAllocate; }

SwitchCallback GetSwitchCallback() { return gSwitch; }

void* Malloc(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* function,
             const char* file, std::int32_t line) {
    if (!gAllocate) SetCallbacks(nullptr, nullptr, nullptr, nullptr);
    gLastCategory.store(static_cast<std::uint8_t>(category), std::memory_order_relaxed);
    void* block = gAllocate(size, category, alignment, function, file, line);
    if (gCounters.counting.load(std::memory_order_relaxed)) {
        if (block) {
            const std::size_t align = alignment ? alignment : 1;
            // Rounds the size up to a multiple of the alignment: 20 bytes at 16 count as (20 + 15)
            // / 16 * 16 = 32.
            const std::size_t rounded = (size + align - 1) / align * align;
            gCounters.liveBlocks.fetch_add(1, std::memory_order_relaxed);
            gCounters.allocations.fetch_add(1, std::memory_order_relaxed);
            gCounters.liveBytes.fetch_add(static_cast<std::uint32_t>(rounded), std::memory_order_relaxed);
        } else {
            gCounters.failed.fetch_add(1, std::memory_order_relaxed);
        }
    }
    return block;
}

void Free(void* block) {
    // The size is asked for first, because the block is gone after gFree. liveBytes balances only
    // if the size callback reports the rounded size that Malloc added.
    const std::size_t size = gSize(block);
    gFree(block);
    if (gCounters.counting.load(std::memory_order_relaxed)) {
        gCounters.frees.fetch_add(1, std::memory_order_relaxed);
        gCounters.liveBlocks.fetch_sub(1, std::memory_order_relaxed);
        if (size)
            gCounters.liveBytes.fetch_sub(static_cast<std::uint32_t>(size), std::memory_order_relaxed);
        else
            gCounters.unknownFrees.fetch_add(1, std::memory_order_relaxed);
    }
}

void StartStatistics() {
    gCounters.liveBlocks = 0;
    gCounters.liveBytes = 0;
    gCounters.allocations = 0;
    gCounters.frees = 0;
    gCounters.failed = 0;
    gCounters.unknownFrees = 0;
    // Set last, so counting starts from zeroed counters. Blocks already held are not included, yet
    // freeing one later still subtracts from the live numbers.
    gCounters.counting = true;
}

MemoryStatistics GetStatistics() {
    MemoryStatistics s;
    s.liveBlocks = gCounters.liveBlocks;
    s.liveBytes = gCounters.liveBytes;
    s.allocations = gCounters.allocations;
    s.frees = gCounters.frees;
    s.failedAllocations = gCounters.failed;
    s.unknownSizeFrees = gCounters.unknownFrees;
    return s;
}

MemoryStatistics StopStatistics() {
    // Cleared before the snapshot so that calls starting afterwards no longer change the numbers.
    gCounters.counting = false;
    return GetStatistics();
}

std::uint8_t GetLastMallocCategory() { return gLastCategory.load(std::memory_order_relaxed); }

// Null before the first Malloc or SetCallbacks, and again after ResetCallbacks.
MemoryMap* GetMemoryMap() { return gMemoryMap; }

void SetTemporalBuffer(void* start, std::size_t size) {
    const std::uintptr_t raw = reinterpret_cast<std::uintptr_t>(start);
    // Rounds the start up to 16 and takes the skipped bytes off the size: 0x1009 with 100 bytes
    // becomes 0x1010 with 93. A buffer no larger than the skipped part keeps a non-null start but
    // has size 0, so check the size too.
    const std::uintptr_t aligned = (raw + 15) & ~std::uintptr_t(15);
    const std::size_t skipped = aligned - raw;
    gTemporalStart = start ? reinterpret_cast<void*>(aligned) : nullptr;
    gTemporalSize = start && size > skipped ? size - skipped : 0;
}

void ClearTemporalBuffer() {
    gTemporalStart = nullptr;
    gTemporalSize = 0;
}

void* GetTemporalBuffer() { return gTemporalStart; }
std::size_t GetTemporalBufferSize() { return gTemporalSize; }

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
