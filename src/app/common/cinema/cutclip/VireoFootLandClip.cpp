/*
 * Switches a bound scene actor's foot landing on at clip entry and off at exit. Both handlers run
 * the base handler first, stop when no actor is bound, and read their choices afresh from the raw
 * record, so nothing is carried from enter to exit. The two are not mirror images: for a named
 * foot, entry tests the data count while exit tests the schedule's state.
 */
#include <app/common/cinema/cutclip/VireoFootLandClip.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/scene/api/SceneApi.h>

#include <Kiva/Engine/Cut/Registry.h>
#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>
#include <Kiva/Engine/Cut/Scheduler/Scheduler.h>

#include <cstring>

namespace vireo::clip {

namespace {
constexpr const char* kClassName = "VireoFootLandClip";
constexpr ::Varn::Kiva::Engine::Cut::ClipCreate kCreate = &Sched::CreateClip<VireoFootLandClip>;
}  // namespace

std::int32_t VireoFootLandClip::GetEndTime() const { return cinema::cutclip::spanEndTime(record_); }

std::uint32_t VireoFootLandClip::GetDataCount() const { return Sched::ReadU32(record_ + Record::kCountOffset); }

bool VireoFootLandClip::AllFeet() const { return Sched::ReadU32(record_ + Record::kAllFeetOffset) != 0; }

void VireoFootLandClip::JointName(char (&out)[SVireoFootLandClip::kJointBytes + 1]) const {
    // The record's name need not end within its 16 bytes.
    std::memcpy(out, record_ + Record::kJointOffset, Record::kJointBytes);
    // A name filling all 16 bytes takes out[0] to out[15], so the terminator at out[16] never cuts
    // it.
    out[Record::kJointBytes] = '\0';
}

void VireoFootLandClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t object = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    // The all-feet flag wins over the named joint, and the count is then not consulted.
    if (AllFeet()) {
        scene::api::SetActorFootLandAll(object, true);
    } else if (GetDataCount() >= 1) {
        char joint[Record::kJointBytes + 1];
        JointName(joint);
        scene::api::SetActorFootLand(object, joint, true);
    }
}

void VireoFootLandClip::OnExit(Sched::ClipParameter& parameter) {
    ClipBase::OnExit(parameter);
    const std::int32_t object = cinema::cutclip::boundSceneActor(parameter, GetActorIndex());
    if (object == -1) return;
    if (AllFeet()) {
        scene::api::SetActorFootLandAll(object, false);
        return;
    }
    // A named foot planted up to the schedule's natural end stays planted; the count is not
    // looked at here.
    const Sched::Scheduler* scheduler = parameter.GetScheduler();
    // A missing scheduler is treated like a finished one, so the named foot stays on.
    if (!scheduler || scheduler->IsFinished()) return;
    char joint[Record::kJointBytes + 1];
    JointName(joint);
    scene::api::SetActorFootLand(object, joint, false);
}

bool registerVireoFootLandClip(Sched::RegistClassFactory<Sched::IClip>& clips) {
    return clips.Regist(kClassName, kCreate);
}

void unregisterVireoFootLandClip(Sched::RegistClassFactory<Sched::IClip>& clips) {
    // Comparing the creator leaves a different class registered under the same name in place.
    if (clips.Find(kClassName) == kCreate) clips.Remove(kClassName);
}

}  // namespace vireo::clip
