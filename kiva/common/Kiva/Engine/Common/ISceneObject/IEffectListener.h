// What an effect tells those who listen to it. Effects call these from the effects engine's
// threads: once when the effect has finished playing and once while it is destroyed.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IEffect;

class IEffectListener {
public:
    // Other effect events; listeners that only own effects ignore them.
    virtual void OnEffectEvent(IEffect* effect, std::int32_t event) = 0;
    virtual void OnEffectFinished(IEffect* effect) = 0;
    // Called from the effect's destructor: the effect must not be touched afterwards.
    virtual void OnEffectDestroyed(IEffect* effect, std::int32_t value) = 0;
    virtual ~IEffectListener() = default;
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
