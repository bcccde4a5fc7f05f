/*
 * Runs the effect, camera and actor-parts clips of a schedule, each acting once on enter after the
 * base class has been entered. Three of them bind the actor named by the clip's actor index and do
 * nothing unless it has both an engine actor and a scene object; the special-effect clip only sets
 * its waiting value. What the show and hide clip changes is kept in flags on the scene object, not
 * in the clip, so it lasts until another operation changes it.
 */
#include <app/common/accclip/AccClipVireoEffect.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/effect/EffectApi.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/object/SceneObject.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Fw/SceneObject/Actor.h>

#include <atomic>
#include <cstring>

namespace vireo::accclip {

namespace {

// The reason bit the clip shows and hides the character's effects by.
constexpr std::int32_t kClipReason = 1;
// Every part of the actor's action controller.
constexpr std::uint32_t kAllActionParts = 0x7FFFFFFF;

using cinema::cutclip::ActorBinding;
using cinema::cutclip::actorBinding;

}  // namespace

void VireoCharaVfxShowHideClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const ActorBinding b = actorBinding(parameter, GetActorIndex());
    if (!b.engine || b.object == -1) return;
    // The game's effect actor behind the engine actor, for the operations on its effects.
    auto* actor = const_cast<::Varn::Kiva::Engine::Fw::SceneObject::Actor*>(
        dynamic_cast<const ::Varn::Kiva::Engine::Fw::SceneObject::Actor*>(b.engine));
    // The cast gives null for an engine actor of another class. Show and hide work by scene object
    // number and do not need it; the three operations on the actor's own effects test it first.
    switch (Sched::ReadS32(record_ + Record::kOperation)) {
        case Record::kShow:
            // Clears all three flags, so a show undoes either form of hide whichever came before.
            scene::api::ClearObjectFlag(b.object, kFlagEffectsHiddenByClip);
            scene::api::ClearObjectFlag(b.object, kFlagEffectsKeptShown);
            scene::api::ClearObjectFlag(b.object, kFlagEffectsHidden);
            effect::setObjectEffectsActive(b.object, 1, 0, 1);
            effect::requestObjectEffectsRun(b.object, 1, kClipReason);
            break;
        case Record::kHide: {
            scene::api::SetObjectFlag(b.object, kFlagEffectsHiddenByClip);
            effect::setObjectEffectsActive(b.object, 0, 0, 1);
            // Both forms mark the object and switch its effects inactive; this value decides the
            // rest. Non-zero sets the kept-shown flag and requests running with 1, zero sets the
            // hidden flag and requests 0. Each branch clears the other's flag, so a second hide of
            // the other form leaves no stale one.
            const bool keep = Sched::ReadS32(record_ + Record::kKeepShown) != 0;
            if (keep) {
                scene::api::SetObjectFlag(b.object, kFlagEffectsKeptShown);
                scene::api::ClearObjectFlag(b.object, kFlagEffectsHidden);
            } else {
                scene::api::ClearObjectFlag(b.object, kFlagEffectsKeptShown);
                scene::api::SetObjectFlag(b.object, kFlagEffectsHidden);
            }
            // Showing takes the reason away, hiding adds it.
            effect::requestObjectEffectsRun(b.object, keep ? 1 : 0, kClipReason);
            break;
        }
        case Record::kEnd:
            if (actor) effect::finishActorEffects(actor);
            break;
        case Record::kDestroy:
            // Effects bound with a text outlive their character's destroy.
            if (actor) effect::destroyEffectsOfActor(actor);
            break;
        // By that unit a stored time of 150,000 is half a second.
        case Record::kTimeSet:
            // The time is handed to each effect as its remaining time (ticks of 1/300,000 s).
            if (actor) effect::fadeOutActorEffects(actor, Sched::ReadF32(record_ + Record::kTime));
            break;
        // An operation value outside the five leaves flags and effects untouched.
        default:
            break;
    }
}

// Needs at least one byte after the joint offset, which also keeps the searched length from
// wrapping. On failure the name is null. An empty name still succeeds, and the result points into
// the record, so it lives only as long as the record does.
bool vibrationJointName(const std::uint8_t* record, std::size_t length, const char*& name) {
    name = nullptr;
    const std::size_t at = VireoCameraVibrationClipData::kJoint;
    if (!record || length <= at) return false;
    if (!std::memchr(record + at, 0, length - at)) return false;
    name = reinterpret_cast<const char*>(record + at);
    return true;
}

void VireoCameraVibrationClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Tested first, so the record is not read and no joint is searched unless the player is
    // riding.
    if (!field::FieldInterface::isRiding()) return;
    const ActorBinding b = actorBinding(parameter, GetActorIndex());
    if (!b.engine || b.object == -1) return;
    // The record's own length is its data end; the name must end inside it.
    const char* joint = nullptr;
    if (!vibrationJointName(record_, Sched::ReadU16(record_), joint)) {
        reportDebugError(nullptr, "AccClipVireoEffect", __LINE__, 19,
                         "VireoCameraVibrationClip: the joint name runs past the record; no vibration");
        return;
    }
    auto* engine = const_cast<::Varn::Kiva::Engine::Common::ISceneObject::IActor*>(b.engine);
    const std::int32_t index = engine->FindJoint(joint);
    if (index < 0) return;  // a joint the skeleton lacks: no vibration
    scene::Scene* scene = scene::Scene::getInstance();
    scene::SceneObject* object = scene ? scene->findObject(b.object) : nullptr;
    // The vibration is for the player's own character; the same clip on another actor ends here,
    // as it does without a scene.
    if (!object || !object->isPlayer(true)) return;
    ::Varn::Kiva::Engine::Math::Matrix44 world;
    engine->GetJointWorldMatrix(world, index);
    // Row 3 of the joint's world matrix is its position, which becomes the origin of the
    // vibration.
    const ::Varn::Kiva::Engine::Math::Vector at = world[3];
    const std::int32_t mode = scene::api::TestObjectFlag(b.object, 30) ? 2 : 1;
    // The mask keeps the low three bits, so both values land in 0 to 7: a byte of 10 gives 2, and
    // 0xFF, read as -1, gives 7.
    scene::api::AddCameraVibration(at, static_cast<std::int8_t>(record_[Record::kValueA]) & 7,
                                   static_cast<std::int8_t>(record_[Record::kValueB]) & 7, mode,
                                   Sched::ReadF32(record_ + Record::kParameter1),
                                   Sched::ReadF32(record_ + Record::kParameter2));
}

void VireoSpecialEffectClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
}

void VireoPhysicsResetClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const ActorBinding b = actorBinding(parameter, GetActorIndex());
    if (!b.engine || b.object == -1) return;
    // Sets bits 0 to 30 at full weight and leaves the top bit clear; this mask is all the clip
    // changes.
    scene::api::SetActorPartsMask(b.object, kAllActionParts, 1.0f);
}

}  // namespace vireo::accclip
