/*
 * Each record carries a command number, an integer and a float, and the clip carries out that one
 * command on the character bound to its actor. Nearly all the work happens on enter; the others
 * only set the clip waiting, or, for command 13, start a ramp that the update then advances frame
 * by frame. Command 12 is the one with a counterpart on exit. The record is read again in each
 * method, so the ramp step is the only state the clip itself adds.
 */
#include <app/common/cinema/cutclip/CutClipVireoGeneral.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/effect/EffectPlay.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <atomic>
#include <cstring>

namespace vireo::cinema::cutclip {

namespace {

namespace api = ::vireo::scene::api;
constexpr std::int32_t kValueOfParam38 = 77;  // value 77 asks for actor parameter 38, others 25
std::atomic<bool> gMarkerSaid{false};

// exchange returns the earlier value, so only the first call with a given flag prints, even if two
// threads arrive together.
void sayOnce(std::atomic<bool>& said, const char* what) {
    if (!said.exchange(true)) debugPrintf("[vireo general clip] %s is not offered yet\n", what);
}

}  // namespace

// Decided from the record alone, so the answer does not depend on the clip having been entered.
// The all-clips bit refuses every command; the game-clips bit refuses command 4 only.
bool VireoGeneralClip::AcceptsFilter(std::uint16_t filter) const {
    if (filter & kFilterAll) return false;
    return !(Sched::ReadU32(record_ + Record::kCommand) == 4 && (filter & kFilterGameClips));
}

void VireoGeneralClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::uint32_t command = Sched::ReadU32(record_ + Record::kCommand);
    const std::int32_t value = Sched::ReadS32(record_ + Record::kInteger);
    const float real = Sched::ReadF32(record_ + Record::kFloat);
    // -1 means no character is bound. Commands that touch the character test for it; 6 and 12 do
    // not need one and still set the clip waiting.
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    switch (command) {
        case 1:
            break;
        case 2:
            if (object == -1) break;
            api::SetObjectVisible(object, value != 0);
            api::SetObjectActive(object, value != 0);
            break;
        case 3:
            if (object == -1) break;
            // The two directions are not symmetric: a non-zero value posts unconditionally, while
            // zero posts only if the character's motion id is 1 at this moment.
            if (value != 0)
                api::PostCommand20(object, 0, 2);
            else if (api::GetActorMotionId(object) == 1)
                api::PostCommand20(object, 0, 1);
            break;
        case 4:
            if (object != -1) api::SetActorParam(object, value == kValueOfParam38 ? 38 : 25, 0);
            break;
        case 5:
            if (object != -1) api::SetActorControllerValueA(object, real);
            break;
        case 7:
            if (object != -1) api::SetActorControllerValueB(object, real);
            break;
        case 9:
            if (object != -1) api::SetActorControllerValueC(object, real);
            break;
        case 6:
            SetWaiting(2);
            break;
        case 8:
            sayOnce(gMarkerSaid, "the scheduler's marker word");
            break;
        case 10: {
            if (object == -1) break;
            // The record's effect, bound to the character, the integer naming its number.
            effect::EffectCreateInfo info;
            info.reset();
            // The name's 16 bytes need not end inside the field: 15 characters are read.
            std::memcpy(info.resourceName.chars, record_ + Record::kName, 15);
            info.leafId = value;
            info.bindHandle = object;
            effect::playEffect(info);
            break;
        }
        case 11:
            if (object != -1 && value == 0) api::PostCommand146(object, 43, 0);
            break;
        case 12:
            api::PostCommand174(0, 16);
            SetWaiting(2);
            break;
        case 13:
            if (object == -1) break;
            // The step is the whole distance unless the integer gives a frame count: from 0.2 to
            // 1.0 with 4 frames it is 0.2 a frame. A count of zero or less skips the division, so
            // at speed 1 the first update arrives.
            step_ = real - api::GetActorPartsScalar(object);
            if (value > 0) step_ /= static_cast<float>(value);
            SetWaiting(2);
            break;
        default:
            debugPrintf("[vireo general clip: unknown command]\n");
            break;
    }
}

void VireoGeneralClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    // Waiting drops to 0 on arrival, so this test also stops the ramp from writing the scalar
    // again afterwards.
    if (Sched::ReadU32(record_ + Record::kCommand) != 13 || GetWaiting() != 2) return;
    const std::int32_t object = boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    const float speed = scheduler ? scheduler->GetEffectiveSpeed() : 1.0f;
    const float target = Sched::ReadF32(record_ + Record::kFloat);
    float v = api::GetActorPartsScalar(object) + speed * step_;
    // The sign of the step tells which side the target is approached from, and an overshoot is
    // clamped. With step 0.2, speed 1.5 and target 1.0, the scalar goes 0.2, 0.5, 0.8, then 1.1
    // becomes 1.0.
    if (step_ > 0.0f ? v >= target : v <= target) {
        v = target;
        SetWaiting(0);
    }
    api::SetActorPartsScalar(object, v);
}

void VireoGeneralClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    // Pairs with the 0 posted on enter; the command is read from the record again, so no flag has
    // to be kept.
    if (Sched::ReadU32(record_ + Record::kCommand) == 12) api::PostCommand174(1, 16);
}

}  // namespace vireo::cinema::cutclip
