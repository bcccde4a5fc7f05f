// The effects engine's memory layer. Every allocation names a category (0-255) and an
// alignment and goes through the callbacks the host installs with SetCallbacks before the
// effects manager exists (KivaManager::InstallMemoryCallbacks puts them on the engine's
// spaces). Until then the defaults take blocks from the C runtime, honouring the alignment.
// Statistics count live blocks and bytes while switched on; the temporal buffer is a scratch
// area the manager publishes for the resource-model allocator.
#pragma once
#include <cstddef>
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Common::Memory {

class MemoryMap;

// Categories (the labels are those of GetCategoryLabel).
inline constexpr std::uint32_t kCategoryMust = 0;
inline constexpr std::uint32_t kCategoryMustFix = 1;
inline constexpr std::uint32_t kCategoryMustTemporary = 2;
inline constexpr std::uint32_t kCategoryUnhandled = 3;
inline constexpr std::uint32_t kCategoryInstance = 8;
inline constexpr std::uint32_t kCategoryCommon = 9;
inline constexpr std::uint32_t kCategoryStl = 10;
inline constexpr std::uint32_t kCategoryKax = 11;
inline constexpr std::uint32_t kCategoryBaseControl = 12;
inline constexpr std::uint32_t kCategoryKaxControl = 13;
inline constexpr std::uint32_t kCategoryIntermediateResource = 14;
inline constexpr std::uint32_t kCategoryResourceLoader = 15;
inline constexpr std::uint32_t kCategoryVfxResourceFormat = 16;
inline constexpr std::uint32_t kCategoryVfxResourceModel = 17;
inline constexpr std::uint32_t kCategoryBridge = 72;
inline constexpr std::uint32_t kCategoryFrameworkKiva = 96;
inline constexpr std::uint32_t kCategoryFrameworkVfx = 97;
inline constexpr std::uint32_t kCategoryFrameworkDw = 98;
inline constexpr std::uint32_t kCategoryFrameworkCut = 99;
inline constexpr std::uint32_t kCategoryFrameworkLay = 100;
inline constexpr std::uint32_t kCategoryFrameworkFw = 101;
inline constexpr std::uint32_t kCategoryApplication = 128;
// The names the scene objects use.
inline constexpr std::uint32_t kCategoryActor = kCategoryFrameworkFw;
inline constexpr std::uint32_t kCategoryResourceFactory = kCategoryIntermediateResource;

// "Kiva.Vfx.Must" ... "Kiva.Vfx.Application" (128-191); "Kiva.Vfx.Unknown" for the rest.
const char* GetCategoryLabel(std::uint32_t category);

using AllocateCallback = void* (*)(std::size_t size, std::uint32_t category, std::uint32_t alignment,
                                   const char* function, const char* file, std::int32_t line);
using FreeCallback = void (*)(void* block);
using SizeCallback = std::size_t (*)(void* block);  // 0 when unknown
using SwitchCallback = void (*)(bool on);             // stored; the engine never calls it

struct MemoryStatistics {
    std::uint32_t liveBlocks = 0;
    std::uint32_t liveBytes = 0;
    std::uint32_t allocations = 0;
    std::uint32_t frees = 0;
    std::uint32_t failedAllocations = 0;
    std::uint32_t unknownSizeFrees = 0;
};

// Null on failure; this layer prints nothing. alignment: a power of two.
void* Malloc(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* function,
             const char* file, std::int32_t line);
// The form of callers that name only their call site.
inline void* Malloc(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char* callSite) {
    return Malloc(size, category, alignment, callSite, nullptr, 0);
}
void Free(void* block);  // null goes to the free callback too, which ignores it
inline void FreeDebug(void* block, std::uint32_t, std::uint32_t, const char*, const char*, std::int32_t) {
    Free(block);
}
inline void FreeDebug(void* block, const char*) { Free(block); }

// Installs the four callbacks (null ones take the defaults) and builds the process-wide
// MemoryMap. Call before any effects thread runs.
void SetCallbacks(AllocateCallback allocate, FreeCallback free, SizeCallback sizeQuery, SwitchCallback notify);
// Back to the defaults, as at program start (tests).
void ResetCallbacks();
bool HasCallbacks();
SwitchCallback GetSwitchCallback();

void StartStatistics();
MemoryStatistics StopStatistics();
MemoryStatistics GetStatistics();

std::uint8_t GetLastMallocCategory();
MemoryMap* GetMemoryMap();  // null before SetCallbacks

// Publishes start rounded up to 16 and size less the bytes skipped.
void SetTemporalBuffer(void* start, std::size_t size);
void ClearTemporalBuffer();
void* GetTemporalBuffer();
std::size_t GetTemporalBufferSize();

}  // namespace Varn::Kiva::Engine::Vfx::Common::Memory
