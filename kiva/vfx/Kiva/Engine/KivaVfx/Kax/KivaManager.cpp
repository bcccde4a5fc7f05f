#include <Kiva/Engine/KivaVfx/Kax/KivaManager.h>
#include <Kiva/Engine/KivaVfx/Kax/KivaMemory.h>
#include <Kiva/Engine/Vfx/Common/Memory.h>

namespace Varn::Kiva::Engine::KivaVfx::Kax {

void KivaManager::InstallMemoryCallbacks(::Varn::Kiva::Engine::Memory::Space* general,
                                         ::Varn::Kiva::Engine::Memory::Space* resource) {
    SetKivaMemorySpaces(general, resource);
    ::Varn::Kiva::Engine::Vfx::Common::Memory::SetCallbacks(&KivaAllocate, &KivaFree, &KivaBlockSize,
                                                            &KivaSwitchNotification);
}

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
