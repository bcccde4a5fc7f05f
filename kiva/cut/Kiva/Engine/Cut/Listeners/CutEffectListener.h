// The engine's own effect listener: drives effects through the schedule's effect leaf and
// the bound engine actor's effect container. Stateless; the game derives from it to
// override what it needs.
#pragma once
#include <Kiva/Engine/Cut/Common/CutSceneMemory.h>
#include <Kiva/Engine/Cut/Plugins/ICutEffectListener.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

class CutEffectListener : public ::Varn::Kiva::Engine::Cut::Common::CutSceneMemoryObject, public ::Varn::Kiva::Engine::Cut::Plugins::ICutEffectListener {
public:
    IEffect* CreateEffect(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                          const void* effect) override;
    void AttachEffectToActor(IClip* clip, IScheduleActor* actor, IEffect* effect) override;
    void AddEffectListener(IClip* clip, IScheduleActor* actor, IEffect* effect,
                           IEffectListener* listener) override;
    void RemoveEffectListener(IClip* clip, IScheduleActor* actor, IEffect* effect,
                              IEffectListener* listener) override;
    void SetEffectMatrix(IClip* clip, IScheduleActor* actor, IEffect* effect,
                         const Matrix44& matrix) override;
    void StartEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) override;
    void StopEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) override;
    // Takes the effect out of the bound actor's container and hands it back to the effects
    // engine, which destroys it.
    void ReleaseEffect(IClip* clip, IScheduleActor* actor, IEffect* effect, std::int32_t keep) override;
    // The effect interface has no visibility or speed switch yet: both leave the effect as it is.
    void ShowEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) override;
    void SetEffectSpeed(IClip* clip, IScheduleActor* actor, IEffect* effect, float speed) override;
    void ComputeRelativeTransform(IClip* clip, IScheduleActor* actor, const Quaternion& originRotation,
                                  const Vector& originPosition, const Vector& scale, Quaternion& rotation,
                                  Vector& position) override;
    // The bound engine actor's effect actor; an unbound proxy answers its own one; anything
    // else without an engine actor is logged and answers null.
    IVfxActor* GetVfxActor(Scheduler* schedule, IScheduleActor* actor, std::uint32_t word) override;
};

// rotation and position (in/out) become the local transform placed in the origin frame:
// the local rotation applies first. The scale does not move the local origin.
void ComposeRelativeTransform(const ::Varn::Kiva::Engine::Math::Quaternion& originRotation,
                              const ::Varn::Kiva::Engine::Math::Vector& originPosition,
                              ::Varn::Kiva::Engine::Math::Quaternion& rotation,
                              ::Varn::Kiva::Engine::Math::Vector& position);

}  // namespace Varn::Kiva::Engine::Cut::Listeners
