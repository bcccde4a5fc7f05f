/*
 * Turns weapon records into commands for a cutscene actor, and resident motion records into loader
 * requests. The weapon clip does its work on enter; the motion clip posts a request there and
 * polls it on each update until it is no longer pending.
 */
#include <app/common/cinema/cutclip/CutClipVireoWeapon.h>

#include <app/common/cinema/CinemaApi.h>
#include <app/common/cinema/CinemaController.h>
#include <app/common/cinema/CutCharacterListener.h>
#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

namespace vireo::cinema::clip {

void VireoWeaponOperationClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    const std::int32_t index =
        CutCharacterListener::resolveCinemaActor(cutclip::actingActor(parameter.GetActor(GetActorIndex())));
    if (index == -1) return;
    // Set bits in the record leave parts out: 0 addresses all four parts, and 0x05 becomes 0x0A,
    // the second and fourth.
    const std::uint32_t mask = ~static_cast<std::uint32_t>(record_[Record::kMask]) & 0xFu;
    const std::uint32_t operation = Sched::ReadU32(record_ + Record::kOperation);
    if (operation == 0 || operation == 1)
        api::SetActorPartCommand18(index, mask, operation == 1 ? 1 : 0);
    else if (operation == 2 || operation == 3)
        api::SetActorIdleMotions(index, mask, operation == 3);
    const std::uint8_t slot = record_[Record::kSlot];
    // Independent of the operation: an operation above 3 sends nothing itself, yet a slot of 1 to
    // 3 is still sent. Other slots are skipped.
    if (slot >= 1 && slot <= 3) api::SendActorCommand192(index, slot, record_[Record::kSlotFlag] != 0 ? 1 : 0);
}

}  // namespace vireo::cinema::clip

namespace vireo::clip {

namespace {

constexpr const char* kSource = "CutClipVireoWeapon";
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::int32_t kLoadResident = 16, kReleaseResident = 17;

cinema::CinemaServices* services() {
    cinema::CinemaController* cinema = cinema::cutclip::controller();
    return cinema ? &cinema->services() : nullptr;
}

}  // namespace

VireoResidentMotionResourceClip::~VireoResidentMotionResourceClip() = default;

void VireoResidentMotionResourceClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    SetWaiting(2);
    const std::uint8_t mode = record_[Record::kMode];
    if (mode > 2) return;  // request 0 is never pending: the clip ends at its next update
    cinema::CinemaServices* out = services();
    // Missing services count as a refusal, so they take the same reporting path as a negative
    // answer from the loader.
    request_ = out ? out->postLoaderCommand(mode == 1 ? kLoadResident : kReleaseResident, 0) : -1;
    if (request_ < 0) {
        // A refused request would never finish; there is nothing to wait for or release.
        reportDebugError(nullptr, kSource, __LINE__, kRoleEvent,
                         "VireoResidentMotionResourceClip: the loader refused the request (mode %u)",
                         static_cast<unsigned>(mode));
        SetWaiting(0);
    }
}

void VireoResidentMotionResourceClip::OnUpdate(Sched::ClipParameter& parameter) {
    ClipBase::OnUpdate(parameter);
    cinema::CinemaServices* out = services();
    // The sign is tested before the cast, since a negative request would turn into a large
    // unsigned id. Losing the services also lifts the wait, so the clip cannot hang on a request
    // it can no longer poll.
    if (request_ < 0 || !out || !out->loaderRequestPending(static_cast<std::uint32_t>(request_))) SetWaiting(0);
}

}  // namespace vireo::clip
