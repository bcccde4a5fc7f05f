// The bridge's one resource-model manager: a singleton holding a word the bridge stores for
// the world; nothing in the effects engine reads it.
#pragma once
#include <Kiva/Engine/Vfx/Common/Object.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::VfxResourceModel {

class VfxResourceModelManager : public Common::Object {
public:
    // Frees any earlier instance, then makes a new one with its word cleared (category 1).
    static VfxResourceModelManager* CreateGlobalInstance_Static();
    static VfxResourceModelManager* GetGlobalInstance();
    static void DestroyGlobalInstance_Static();

    std::uintptr_t word = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::VfxResourceModel
