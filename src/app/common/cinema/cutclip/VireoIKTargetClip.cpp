/*
 * Turns an IK target record into a request that a character's state machine finds in its cinema
 * actor's entry list. Entry parses the record into target_, resolves the target actor and node,
 * fills request_ and links the entry embedded in it. Release, re-entry and destruction all take
 * the entry out through unlink(), with linked_ telling whether there is one to remove.
 */
#include <app/common/cinema/cutclip/VireoIKTargetClip.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/action/SceneActorActionPlayer.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <Kiva/Engine/Cut/Plugins/IClipListenerHolder.h>
#include <Kiva/Engine/Cut/Scheduler/Actor.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

namespace vireo::cinema::cutclip {

namespace Plugins = ::Varn::Kiva::Engine::Cut::Plugins;
using ::Varn::Kiva::Engine::Math::Matrix44;
using ::Varn::Kiva::Engine::Math::Vector;

VireoIKTargetClip::~VireoIKTargetClip() {
    // A clip dropped without its release must not leave its entry in the actor's list.
    unlink();
}

// Can be called repeatedly. It removes the entry from cinemaActor_, so that field must still name
// the actor the entry was added to.
void VireoIKTargetClip::unlink() {
    if (!linked_) return;
    api::RemoveActorFsmEntry(cinemaActor_, &request_.entry);
    linked_ = false;
}

void VireoIKTargetClip::OnEnter(Sched::ClipParameter& parameter) {
    // The clip base's enter: the engine clip's own enter would set a physics target instead.
    ClipBase::OnEnter(parameter);
    // A repeated enter has to take the old entry out before cinemaActor_ and request_ are
    // overwritten below.
    unlink();
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    Plugins::IClipListenerHolder* holder = GetListenerHolder();
    Plugins::ICutCharacterListener* listener = holder ? holder->GetCharacterListener() : nullptr;
    if (!actor || !actor->HasSceneActor() || !listener) {
        SetForceEnd(true);
        return;
    }
    BuildIKTarget(target_, record_, parameter, *listener);
    const std::uint8_t mode = record_[40];
    const std::int32_t attachPoint = target_.jointIndex;
    // An attach point past the table has no name; it ends the clip as a negative one does.
    if (mode != 0 && (targetActor_ < 0 || attachPoint < 0 || attachPoint > kLastAttachPoint)) {
        SetForceEnd(true);
        return;
    }
    std::int32_t target = -1, node = -1;
    if (mode != 0) {
        target = boundSceneActor(parameter, targetActor_);
        // A target that is not found does not force the clip to end; it runs on without a request,
        // and the failure message at the bottom is printed as well.
        if (target == -1)
            debugPrintf("[IKTargetClip] TargetActorが見つからない。\n");
        else if (mode == 2)
            node = scene::api::GetActorNodeIndex(target, scene::SceneActorActionPlayer::getAttachPointName(attachPoint));
    }
    cinemaActor_ = CutCharacterListener::resolveCinemaActor(actor);
    // Mode 0 aims at a point, so it is the one mode that may go on with target at -1.
    if (cinemaActor_ >= 0 && (mode == 0 || target != -1)) {
        request_ = IKTargetRequest{};
        request_.mode = mode;
        request_.weight = target_.weight;
        request_.ikObject = target_.objectIndex;
        request_.target = target;
        request_.node = node;
        // Kinds are numbered from 1, so kind 6 becomes bit 5, the mask 0x20.
        request_.entry.kinds = 1u << (IKTargetRequest::kKind - 1);
        request_.entry.object = target;
        const Vector offset{target_.x, target_.y, target_.z, 1.0f};
        if (mode == 0) {
            Matrix44 origin;
            if (const Sched::Scheduler* scheduler = parameter.GetScheduler())
                scheduler->GetOriginMatrix(origin);
            else
                origin.setIdentity();
            // The record's point is relative to the schedule's origin; without a scheduler the
            // identity matrix leaves it unchanged.
            origin.transformPoint(request_.position, offset);
        } else {
            request_.position = offset;
        }
        // Linking comes last, because the consumer can reach the whole request from the entry once
        // it is in the list.
        linked_ = api::AddActorFsmEntry(cinemaActor_, &request_.entry);
    }
    if (!linked_) debugPrintf("[IKTargetClip] IKTarget設定に失敗しました。\n");
}

void VireoIKTargetClip::OnRelease(Sched::ClipParameter& parameter) {
    ClipBase::OnRelease(parameter);
    unlink();
}

}  // namespace vireo::cinema::cutclip
