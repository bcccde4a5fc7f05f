// What the effects engine tells the owner of one of its effects. Code of OnEffectReleased: 0
// for an ordinary end, 0x10000 + the kill reason when the engine killed the effect (2: memory
// drain). Callbacks run on the thread that runs the context's end-of-frame pass.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Vfx::Kax {
class BaseUpdatableEffect;
}

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IEffectListener {
public:
    virtual ~IEffectListener() = default;
    virtual void OnEffectReleased(Kax::BaseUpdatableEffect* effect, std::uint32_t code) = 0;
    virtual void OnEffectStarted(Kax::BaseUpdatableEffect* effect) = 0;
    virtual void OnEffectEnded(Kax::BaseUpdatableEffect* effect) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
