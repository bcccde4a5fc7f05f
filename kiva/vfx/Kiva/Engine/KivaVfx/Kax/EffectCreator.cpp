#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

#include <atomic>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {
::Varn::Kiva::Engine::SaidOnce gNoLeaves;
::Varn::Kiva::Engine::SaidOnce gNoEngine;
IInnerEffectCreator* gInner = nullptr;
std::atomic<EffectCreationHook> gCreationHook{nullptr};
std::atomic<bool> gAutoRelease{false};
}  // namespace

void SetInnerEffectCreator(IInnerEffectCreator* inner) { gInner = inner; }
IInnerEffectCreator* GetInnerEffectCreator() { return gInner; }

IEffect* EffectCreator::CreateEffect(const void* resource) {
    if (!inner_) {
        gNoEngine.Log("[KivaVfx] no effect created: no effects engine\n", 2);
        return nullptr;
    }
    return inner_->CreateEffect(*this, owner_, resource);
}

void* AllocateLeaf(std::size_t, std::uint32_t) {
    gNoLeaves.Log("[KivaVfx] effect leaves are not available: no effects engine\n", 2);
    return nullptr;
}

void FreeLeaf(void* leaf) {
    ::Varn::Kiva::Engine::Vfx::Common::Memory::Free(leaf);
}

void SetEffectCreationHook(EffectCreationHook hook) { gCreationHook.store(hook); }
EffectCreationHook GetEffectCreationHook() { return gCreationHook.load(); }

void SetEffectAutoRelease(bool on) { gAutoRelease.store(on); }
bool IsEffectAutoRelease() { return gAutoRelease.load(); }

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
