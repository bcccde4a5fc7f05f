/*
 * Turns one record into a burst of scene commands on enter, chosen by the record's kind, and for
 * some kinds keeps the schedule waiting while later updates finish the job. The object found on
 * enter, the hold flag and the counter carry the state between the two methods. A cutscene being
 * cut short takes its own path in both: it shortens the sequence and replaces the timed wait by a
 * count of updates.
 */
#include <app/common/cinema/cutclip/CutClipVireoActionState.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>

namespace vireo::clip {

namespace {

namespace api = ::vireo::scene::api;
constexpr std::uint32_t kAllParts = 0x0FFFFFFF;
// Command 141: the gait (0 stand), command 133: the mode value of the idle stance.
constexpr std::int32_t kStand = 0, kIdleMode = 3;
// The resident kind-3 form: counter 5 hands the controller back after 10 frames, 4 ends after 20.
constexpr std::int32_t kWaitRelease = 5, kWaitEnd = 4, kDone = 3;
// The action controller's state flag of an actor still in its action.
constexpr std::int32_t kActionFlag = 2;

// Common start of kinds 2 to 6. It only stops and locks the object; each caller follows it with
// idle() to start the idle motion.
void halt(std::int32_t h) {
    api::StopObjectMove(h);
    api::SetObjectLocked(h, 1);
    api::StopObjectHiMove(h);
    api::PostCommand141(h, kStand);
}

void idle(std::int32_t h) { api::PlayActorMotion(h, 0, 0, 0); }

}  // namespace

// Index 14 gives 0x2000E, index 15 starts the tail at 0x20100 and index 20 ends it at 0x20204.
// From 21 on the answer is 0x20003, the same id as index 3, so an index out of range still yields
// a listed motion.
std::int32_t actionStateMotionId(std::uint32_t index) {
    if (index <= 14) return 0x20000 + static_cast<std::int32_t>(index);
    static constexpr std::int32_t kTail[] = {0x20100, 0x20103, 0x20104, 0x20200, 0x20203, 0x20204};
    return index <= 20 ? kTail[index - 15] : 0x20003;
}

// Index 11 gives 0x9900B, 12 gives 0x9910B and 18 gives 0x9910E; from 19 on the answer is 0x99003,
// the id of index 3.
std::int32_t actionStateActionId(std::uint32_t index) {
    if (index <= 11) return 0x99000 + static_cast<std::int32_t>(index);
    static constexpr std::int32_t kTail[] = {0x9910B, 0x9900C, 0x9910C, 0x9900D, 0x9910D, 0x9900E, 0x9910E};
    return index <= 18 ? kTail[index - 12] : 0x99003;
}

void VireoActionStateClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    // Clears what an earlier enter may have left. Only kind 3 and a cut-short kind 4 raise the
    // wait again below.
    SetWaiting(0);
    hold_ = false;
    counter_ = 0;
    object_ = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    const std::int32_t h = object_;
    // Without a bound object nothing is posted and the wait stays 0, so the schedule is not held
    // up; OnUpdate makes the same test.
    if (h == -1) return;
    const std::uint32_t value = Sched::ReadU32(record_ + Record::kValue);
    const bool cutShort = cinema::cutclip::endOption(parameter);
    switch (record_[Record::kKind]) {
    case 0:
        api::PostCommand145(h, actionStateActionId(value), 0);
        break;
    case 1:
        api::PlayActorMotion(h, actionStateMotionId(value), 0, 0);
        break;
    case 2:
        halt(h);
        idle(h);
        break;
    case 3:
        halt(h);
        if (cutShort) {
            api::PostCommand133(h, kIdleMode);
            api::SetActorPartsMask(h, kAllParts, 0);
            api::LockActorPosture(h);
            idle(h);
            api::ResetActorAction(h);
            // Starts the short hold that OnUpdate counts down in updates, not in frames.
            hold_ = true;
            counter_ = 0;
            SetWaiting(1);
        } else if (api::TestActorValue(h, kActionFlag)) {
            api::LockActorPosture(h);
            idle(h);
            // Starts the timed form: the wait value 2 also tells OnUpdate that the closing
            // commands are still owed if the cutscene is cut short meanwhile.
            SetWaiting(2);
            counter_ = kWaitRelease;
        } else {
            api::PostCommand133(h, kIdleMode);
            api::LockActorPosture(h);
            idle(h);
        }
        break;
    case 4:
        halt(h);
        api::SetActorPartsMask(h, kAllParts, 0);
        idle(h);
        api::ResetActorAction(h);
        if (cutShort) {
            hold_ = true;
            counter_ = 0;
            SetWaiting(1);
        }
        break;
    case 5:
        halt(h);
        api::PostCommand133(h, kIdleMode);
        api::LockActorPosture(h);
        idle(h);
        break;
    case 6:
        halt(h);
        api::ResetActorAction(h);
        api::PostCommand133(h, kIdleMode);
        api::LockActorPosture(h);
        idle(h);
        break;
    default:
        break;
    }
}

void VireoActionStateClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    const std::int32_t h = object_;
    if (h == -1) return;
    if (cinema::cutclip::endOption(parameter)) {
        if (GetWaiting() == 2) {
            api::PostCommand133(h, kIdleMode);
            api::SetActorPartsMask(h, kAllParts, 0);
            SetWaiting(0);
        }
        if (hold_) {
            // The test comes before the increment: the counter reads 0, 1 and 2 on the first three
            // cut-short updates, and the fourth, reading 3, ends the wait.
            if (counter_ > 2) SetWaiting(0);
            ++counter_;
        }
        return;
    }
    const std::int64_t frame = parameter.GetTicksPerFrame();
    // Elapsed time is in ticks, hence the scaling by ticks per frame. The comparison is strict, so
    // nothing happens at exactly 10 frames.
    if (GetElapsed() > 10 * frame && counter_ == kWaitRelease) {
        api::ActorControllerOff(h, 1, 1, 0.2f);
        counter_ = kWaitEnd;
    }
    // A separate if, not an else: one long step past 20 frames runs both stages in the same
    // update, with the counter going from 5 to 4 to 3.
    if (GetElapsed() > 20 * frame && counter_ == kWaitEnd) {
        api::PostCommand133(h, kIdleMode);
        SetWaiting(0);
        counter_ = kDone;
    }
}

}  // namespace vireo::clip
