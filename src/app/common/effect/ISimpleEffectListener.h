// The game listener of one simple effect: told when its engine effect starts, ends and is
// finished (gone), with the effect's uid. Called from the effects engine's update, through
// the simple effect, while the effect manager's lock is held by the updating thread.
#pragma once
#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
}

namespace vireo::effect {

class ISimpleEffectListener {
public:
    using IEffect = Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    virtual ~ISimpleEffectListener() = default;
    virtual void onEffectStarted(IEffect* effect, std::int32_t uid) = 0;
    virtual void onEffectEnded(IEffect* effect, std::int32_t uid) = 0;
    // The last call: the listener is dropped afterwards.
    virtual void onEffectFinished(IEffect* effect, std::int32_t uid) = 0;
};

}  // namespace vireo::effect
