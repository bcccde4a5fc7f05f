// What effect clips do to the world's effects: create them from the schedule's effect
// resources, place, start, stop and release them, and find the actor an effect follows.
// Installed by the game through a clip listener holder; not owned by the clips that use it.
// Called on the thread that drives the cutscene player.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>
#include <Kiva/Engine/Common/Math/Vector.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Common::ISceneObject {
class IEffect;
class IEffectListener;
class IVfxActor;
}  // namespace Varn::Kiva::Engine::Common::ISceneObject
namespace Varn::Kiva::Engine::Cut::Scheduler {
class IClip;
class IScheduleActor;
class Scheduler;
}  // namespace Varn::Kiva::Engine::Cut::Scheduler

namespace Varn::Kiva::Engine::Cut::Plugins {

class ICutEffectListener {
public:
    using IClip = ::Varn::Kiva::Engine::Cut::Scheduler::IClip;
    using IScheduleActor = ::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor;
    using Scheduler = ::Varn::Kiva::Engine::Cut::Scheduler::Scheduler;
    using IEffect = ::Varn::Kiva::Engine::Common::ISceneObject::IEffect;
    using IEffectListener = ::Varn::Kiva::Engine::Common::ISceneObject::IEffectListener;
    using IVfxActor = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxActor;
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

    // Null without an effect leaf or when nothing was made. effect: the effect's entry in the
    // schedule's effect resource, handed to the leaf unchanged.
    virtual IEffect* CreateEffect(IClip* clip, IScheduleActor* actor, Scheduler* schedule,
                                  const void* effect) = 0;
    virtual void AttachEffectToActor(IClip* clip, IScheduleActor* actor, IEffect* effect) = 0;
    virtual void AddEffectListener(IClip* clip, IScheduleActor* actor, IEffect* effect,
                                   IEffectListener* listener) = 0;
    virtual void RemoveEffectListener(IClip* clip, IScheduleActor* actor, IEffect* effect,
                                      IEffectListener* listener) = 0;
    virtual void SetEffectMatrix(IClip* clip, IScheduleActor* actor, IEffect* effect,
                                 const Matrix44& matrix) = 0;
    virtual void StartEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) = 0;
    virtual void StopEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) = 0;
    // keep == 1 leaves the effect alive (it ends on its own).
    virtual void ReleaseEffect(IClip* clip, IScheduleActor* actor, IEffect* effect, std::int32_t keep) = 0;
    virtual void ShowEffect(IClip* clip, IScheduleActor* actor, IEffect* effect) = 0;
    virtual void SetEffectSpeed(IClip* clip, IScheduleActor* actor, IEffect* effect, float speed) = 0;
    // Composes the local transform with the schedule's origin; rotation and position are in/out.
    virtual void ComputeRelativeTransform(IClip* clip, IScheduleActor* actor,
                                          const Quaternion& originRotation, const Vector& originPosition,
                                          const Vector& scale, Quaternion& rotation, Vector& position) = 0;
    // The actor an effect follows; word: the four bytes the effect named it with. Null: none.
    virtual IVfxActor* GetVfxActor(Scheduler* schedule, IScheduleActor* actor, std::uint32_t word) = 0;
    virtual ~ICutEffectListener() = default;
};

}  // namespace Varn::Kiva::Engine::Cut::Plugins
