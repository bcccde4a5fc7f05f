/*
 * Serves the effects engine's allocate, free, query and hook callbacks from four global space
 * pointers. An allocation picks its pointer by type, tags the request with the type's label and,
 * for intermediate resources, may try a second space. Freeing and querying ignore the pointers and
 * go by the block itself, so replacing a space affects later allocations only. The pointers are
 * read at each allocation, so spaces may be set before or after the callbacks are installed.
 */
#include <app/common/effect/object/EffectMemory.h>

#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Memory/Spaces.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>
#include <plat/os/Process.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace vireo::effect {

namespace {

namespace Mem = Varn::Kiva::Engine::Memory;
namespace VfxMemory = Varn::Kiva::Engine::Vfx::Common::Memory;

std::atomic<Mem::Space*> gDefault{nullptr};
std::atomic<Mem::Space*> gResource{nullptr};
std::atomic<Mem::Space*> gObsidia{nullptr};
std::atomic<Mem::Space*> gFallback{nullptr};
// A plain counter in the design; atomic here so that effect threads may count at once.
std::atomic<std::int32_t> gHookCount{0};

Mem::Space* fill(std::atomic<Mem::Space*>& place) {
    Mem::Space* space = place.load();
    if (space) return space;
    space = Mem::GetGlobalSpace();
    Mem::Space* expected = nullptr;
    // Stores only if the place is still empty. When another thread filled it since the load above,
    // that space stays, and the load below returns it instead of this thread's choice.
    place.compare_exchange_strong(expected, space);
    return place.load();
}

// Unlike fill, this stores nothing: the choice is made anew on each call, so a DefaultSpace
// created later is picked up as soon as it exists.
Mem::Space* fallbackSpace() {
    if (Mem::Space* space = gFallback.load()) return space;
    if (Mem::Space* space = Mem::GetDefaultSpace()) return space;
    return Mem::GetGlobalSpace();
}

void logLine(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logLine(const char* format, ...) {
    char text[1024];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, 1023, format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it wrote, hence the clamp. A 2000-character
    // message keeps 1022 characters, the newline goes to index 1022 and the terminator to 1023,
    // the last byte of text.
    std::size_t length = n < 0 ? 0 : (n > 1022 ? 1022 : static_cast<std::size_t>(n));
    text[length++] = '\n';
    text[length] = '\0';
    Varn::Kiva::Engine::EngineLog(text, 1);
}

}  // namespace

const char* getVfxMemoryTypeName(std::uint32_t type) {
    if (type < kVfxMemoryTypeDefault) return VfxMemory::GetCategoryLabel(type);
    if (type == kVfxMemoryTypeDefault) return "vireo.Vfx.Default";
    if (type == kVfxMemoryTypeObsidia) return "vireo.Vfx.Obsidia";
    return "vireo.Vfx.Unknown";
}

void* allocateVfxMemory(std::size_t size, std::uint32_t type, std::uint32_t alignment) {
    Mem::Space* space = nullptr;
    if (type == kVfxMemoryTypeIntermediateResource) {
        space = fill(gResource);
    } else if (type == kVfxMemoryTypeObsidia) {
        // This place is not filled from the global space: while it is empty, the request fails at
        // once and without a log line.
        space = gObsidia.load();
        if (!space) return nullptr;
    } else {
        space = fill(gDefault);
    }
    const Mem::AllocTag tag{alignment, 0, getVfxMemoryTypeName(type)};
    if (void* block = space->Allocate(size, tag)) return block;
    if (type == kVfxMemoryTypeIntermediateResource) {
        void* block = fallbackSpace()->Allocate(size, tag);
        // Logged whether or not the second try succeeded, so this line alone does not mean that
        // the caller got null.
        logLine("vfx:MemoryType_IntermediateResource space full");
        return block;
    }
    if (type == kVfxMemoryTypeDefault) logLine("vfx:VfxMemoryType_Default space full");
    return nullptr;
}

void freeVfxMemory(void* block) { Mem::FreeBlock(block); }

std::size_t queryVfxMemoryBlock(void* block) {
    if (!block) return 0;
    Mem::Space* owner = Mem::OwnerOf(block);
    return owner ? owner->GetBlockSize(block) : 0;
}

void countVfxMemoryHook(bool flag) {
    // The fetch functions return the old value, so the 1 is applied again to get the count this
    // very call produced, whatever other threads do. From 0, true gives -1 and stops the program.
    const std::int32_t now = flag ? gHookCount.fetch_sub(1) - 1 : gHookCount.fetch_add(1) + 1;
    if (now < 0) plat::os::fatal("[VIREO EFFECT] effects memory hook count below zero (%d): unbalanced switch", now);
}

std::int32_t vfxMemoryHookCount() { return gHookCount.load(); }

namespace {
void* allocateCallback(std::size_t size, std::uint32_t type, std::uint32_t alignment, const char*, const char*,
                       std::int32_t) {
    return allocateVfxMemory(size, type, alignment);
}
}  // namespace

void installVfxMemoryCallbacks() {
    VfxMemory::SetCallbacks(&allocateCallback, &freeVfxMemory, &queryVfxMemoryBlock, &countVfxMemoryHook);
}

void setVfxMemorySpaces(Mem::Space* defaultSpace, Mem::Space* resourceSpace) {
    // Two separate stores: a thread allocating between them can meet the new default space
    // alongside the old resource space.
    gDefault.store(defaultSpace);
    gResource.store(resourceSpace);
}

void setVfxObsidiaSpace(Mem::Space* space) { gObsidia.store(space); }

void setVfxFallbackSpace(Mem::Space* space) { gFallback.store(space); }

namespace testing {
void resetVfxMemory() {
    gDefault.store(nullptr);
    gResource.store(nullptr);
    gObsidia.store(nullptr);
    gFallback.store(nullptr);
    gHookCount.store(0);
}
}  // namespace testing

}  // namespace vireo::effect
