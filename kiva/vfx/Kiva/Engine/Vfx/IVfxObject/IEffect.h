// An effect as the scene objects hold it: they listen to it, pause it until they place it,
// move it, and delete it when it has finished. The effects engine owns it until then and
// calls its listeners from its own threads.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

namespace Varn::Kiva::Engine::Vfx::IVfxObject {

class IEffect {
public:
    using IEffectListener = ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;

    // Tells every listener OnEffectDestroyed.
    virtual ~IEffect() = default;
    virtual void AddListener(IEffectListener* listener) = 0;
    virtual void RemoveListener(IEffectListener* listener) = 0;
    virtual void Pause() = 0;
    virtual void SetMatrix(const ::Varn::Kiva::Engine::Math::Matrix44& matrix) = 0;
};

}  // namespace Varn::Kiva::Engine::Vfx::IVfxObject
