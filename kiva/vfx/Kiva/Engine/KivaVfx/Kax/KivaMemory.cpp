/*
 * Serves the effects engine's allocations from two configurable engine spaces. The category picks
 * the space on allocation, while freeing and size queries work from the block alone. The space
 * pointers and the switch counter are process-wide atomics, as the callbacks are plain functions
 * with no object to carry state.
 */
#include <Kiva/Engine/KivaVfx/Kax/KivaMemory.h>
#include <Kiva/Engine/Memory/Space.h>
#include <Kiva/Engine/Vfx/Common/Io/Printer.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <atomic>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {

namespace Mem = ::Varn::Kiva::Engine::Memory;
namespace VfxMemory = ::Varn::Kiva::Engine::Vfx::Common::Memory;

std::atomic<Mem::Space*> gGeneral{nullptr};
std::atomic<Mem::Space*> gResource{nullptr};
std::atomic<std::int32_t> gSwitchCounter{0};

}  // namespace

void SetKivaMemorySpaces(Mem::Space* general, Mem::Space* resource) {
    gGeneral.store(general);
    // Two separate stores: a thread allocating in between can see the new general space with the
    // old resource space.
    gResource.store(resource);
}

Mem::Space* GetKivaGeneralSpace() {
    Mem::Space* space = gGeneral.load();
    // The fallback is looked up on each call and never stored, so setting null later returns to
    // it.
    return space ? space : Mem::GetGlobalSpace();
}

Mem::Space* GetKivaResourceSpace() {
    Mem::Space* space = gResource.load();
    return space ? space : Mem::GetGlobalSpace();
}

void* KivaAllocate(std::size_t size, std::uint32_t category, std::uint32_t alignment, const char*, const char*,
                   std::int32_t) {
    Mem::Space* space =
        category == VfxMemory::kCategoryIntermediateResource ? GetKivaResourceSpace() : GetKivaGeneralSpace();
    return space->Allocate(size, Mem::MakeTag(VfxMemory::GetCategoryLabel(category), alignment));
}

void KivaFree(void* block) { Mem::FreeBlock(block); }

std::size_t KivaBlockSize(void* block) {
    if (!block) return 0;
    Mem::Space* owner = Mem::OwnerOf(block);
    return owner ? owner->GetBlockSize(block) : 0;
}

void KivaSwitchNotification(bool on) {
    // The fetch functions return the old value, so the step is applied again to get the new one.
    // From 0, false gives 1 and true brings it back to 0; one more true gives -1 and stops.
    const std::int32_t now = on ? gSwitchCounter.fetch_sub(1) - 1 : gSwitchCounter.fetch_add(1) + 1;
    if (now < 0) ::Varn::Kiva::Engine::Vfx::Common::Io::StopProgram("[Malloc] random malloc switch error.");
}

void ResetKivaSwitchCounter() { gSwitchCounter.store(0); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
