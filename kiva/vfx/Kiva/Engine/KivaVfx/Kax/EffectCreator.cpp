#include <Kiva/Engine/KivaVfx/Kax/EffectCreator.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

namespace {
::Varn::Kiva::Engine::SaidOnce gNoLeaves;
}  // namespace

void* AllocateLeaf(std::size_t, std::uint32_t) {
    gNoLeaves.Log("[KivaVfx] effect leaves are not available: no effects engine\n", 2);
    return nullptr;
}

void FreeLeaf(void* leaf) {
    ::Varn::Kiva::Engine::Vfx::Common::Memory::Free(leaf);
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
