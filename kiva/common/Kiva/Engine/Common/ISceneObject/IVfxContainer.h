// The effects attached to one actor: it listens to each, deletes those that finish and moves
// them all at once. The effects engine owns an effect until it finishes; the container holds
// it until then. Its list changes from the scene thread and from the effects engine's threads.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IEffectListener.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {

class IVfxContainer {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;

    virtual ~IVfxContainer() = default;
    virtual void AddEffect(IEffect* effect) = 0;          // null does nothing
    virtual void RemoveEffectAt(std::int32_t index) = 0;  // outside the list does nothing
    virtual void RemoveEffect(IEffect* effect) = 0;       // its first entry; absent does nothing
    virtual void RemoveAllEffects() = 0;
    virtual std::int32_t GetEffectCount() = 0;
    virtual IEffect* GetEffect(std::int32_t index) = 0;  // null outside the list
    virtual void SetMatrix(const Matrix44& matrix) = 0;  // to every effect
};

}  // namespace Varn::Kiva::Engine::Common::ISceneObject
