// The bridge's effects manager. Its memory set-up is static so that the host can install the
// effects memory callbacks before anything of the effects engine allocates.
#pragma once

namespace Varn::Kiva::Engine::Memory {
class Space;
}

namespace Varn::Kiva::Engine::KivaVfx::Kax {

class KivaManager {
public:
    // Installs the bridge's memory callbacks (KivaMemory.h) over these spaces: general for
    // every category but 14, resource for 14; null means "GlobalSpace". Main thread, before
    // the first effects allocation.
    static void InstallMemoryCallbacks(::Varn::Kiva::Engine::Memory::Space* general,
                                       ::Varn::Kiva::Engine::Memory::Space* resource);
};

}  // namespace Varn::Kiva::Engine::KivaVfx::Kax
