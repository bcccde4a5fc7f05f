/*
 * Carries an effect from creation to release on behalf of cutscene clips. CreateEffect obtains it
 * from the schedule's effect leaf, the methods in between forward to the effect itself, and
 * ReleaseEffect ends its use. The schedule actor matters only where an effect enters or leaves a
 * container and where its effect actor is looked up. No state is kept here, so the caller must
 * hold on to the effect pointer and pass it to each call.
 */
#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IVfxContainer.h>
#include <Kiva/Engine/Cut/Listeners/CutEffectListener.h>
#include <Kiva/Engine/Cut/Scheduler/CutLeaf.h>
#include <Kiva/Engine/Cut/Scheduler/ProxyActor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Common/ISceneObject/IEffect.h>

namespace Varn::Kiva::Engine::Cut::Listeners {

namespace {

using IActor = ::Varn::Kiva::Engine::Common::ISceneObject::IActor;
using IVfxContainer = ::Varn::Kiva::Engine::Common::ISceneObject::IVfxContainer;

IActor* Bound(::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor* actor) {
    return actor ? actor->GetIActor() : nullptr;
}

// Null at either step, no engine actor or no container, gives null, so attaching and removing are
// skipped without an error.
IVfxContainer* Container(::Varn::Kiva::Engine::Cut::Scheduler::IScheduleActor* actor) {
    IActor* bound = Bound(actor);
    return bound ? bound->GetVfxContainer() : nullptr;
}

}  // namespace

// The actor is not consulted, so the new effect belongs to no container until AttachEffectToActor
// is called. A missing schedule or leaf gives null, which the start, stop and release calls
// accept.
CutEffectListener::IEffect* CutEffectListener::CreateEffect(IClip*, IScheduleActor*, Scheduler* schedule,
                                                            const void* effect) {
    auto* leaf = schedule ? schedule->GetEffectLeaf() : nullptr;
    return leaf ? leaf->CreateEffect(effect) : nullptr;
}

void CutEffectListener::AttachEffectToActor(IClip*, IScheduleActor* actor, IEffect* effect) {
    if (IVfxContainer* container = Container(actor)) container->AddEffect(effect);
}

void CutEffectListener::AddEffectListener(IClip*, IScheduleActor*, IEffect* effect,
                                          IEffectListener* listener) {
    if (effect) effect->AddListener(listener);
}

void CutEffectListener::RemoveEffectListener(IClip*, IScheduleActor*, IEffect* effect,
                                             IEffectListener* listener) {
    if (effect) effect->RemoveListener(listener);
}

void CutEffectListener::SetEffectMatrix(IClip*, IScheduleActor*, IEffect* effect, const Matrix44& matrix) {
    if (effect) effect->SetMatrix(matrix);
}

void CutEffectListener::StartEffect(IClip*, IScheduleActor*, IEffect* effect) {
    if (effect) effect->Play();
}

void CutEffectListener::StopEffect(IClip*, IScheduleActor*, IEffect* effect) {
    if (effect) effect->Stop();
}

// A keep of 1 leaves the effect both alive and in its container; other values release it.
void CutEffectListener::ReleaseEffect(IClip*, IScheduleActor* actor, IEffect* effect, std::int32_t keep) {
    if (keep == 1 || !effect) return;
    // Removal must come before Release, or the container would still hold a pointer to an effect
    // already given up. Release runs even when the actor has no container.
    if (IVfxContainer* container = Container(actor)) container->RemoveEffect(effect);
    effect->Release(false);
}

// Only switches visibility on; hiding is not offered through this method.
void CutEffectListener::ShowEffect(IClip*, IScheduleActor*, IEffect* effect) {
    if (effect) effect->SetVisible(true);
}

void CutEffectListener::SetEffectSpeed(IClip*, IScheduleActor*, IEffect* effect, float speed) {
    if (effect) effect->SetSpeedScale(speed);
}

void CutEffectListener::ComputeRelativeTransform(IClip*, IScheduleActor*, const Quaternion& originRotation,
                                                 const Vector& originPosition, const Vector&,
                                                 Quaternion& rotation, Vector& position) {
    ComposeRelativeTransform(originRotation, originPosition, rotation, position);
}

CutEffectListener::IVfxActor* CutEffectListener::GetVfxActor(Scheduler*, IScheduleActor* actor,
                                                             std::uint32_t) {
    // The engine actor is tried first, so a bound proxy answers with that actor's effect actor,
    // not its own.
    if (IActor* bound = Bound(actor)) return bound->GetVfxActor();
    if (auto* proxy = dynamic_cast<::Varn::Kiva::Engine::Cut::Scheduler::ProxyActor*>(actor))
        return proxy->GetOwnVfxActor();
    ::Varn::Kiva::Engine::EngineLog("CutEffectListener::GetVfxActor : アクターが存在しません\n", 3);
    return nullptr;
}

void ComposeRelativeTransform(const ::Varn::Kiva::Engine::Math::Quaternion& originRotation,
                              const ::Varn::Kiva::Engine::Math::Vector& originPosition,
                              ::Varn::Kiva::Engine::Math::Quaternion& rotation,
                              ::Varn::Kiva::Engine::Math::Vector& position) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    using ::Varn::Kiva::Engine::Math::Vector;
    Matrix44 origin;
    Matrix44::makeFromQuaternionTranslation(origin, originRotation, originPosition);
    Matrix44 local;
    // The incoming rotation and position must be captured in local before the results below
    // overwrite them.
    Matrix44::makeFromQuaternionTranslation(local, rotation, position);
    Matrix44 world;
    // The result goes into the first argument. With an origin at (10, 0, 0) turned half a circle
    // about Y, a local position (1, 2, 3) turns to (-1, 2, -3) and ends at (9, 2, -3).
    origin.multiply(world, local);
    world.toQuaternion(rotation);
    position = Vector{world[3].x, world[3].y, world[3].z, 1.0f};
}

}  // namespace Varn::Kiva::Engine::Cut::Listeners
