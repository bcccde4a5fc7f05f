#include <app/common/cinema/cutclip/CutClipVireoParty.h>

#include <app/common/field/FieldApiMarker.h>

#include <Kiva/Engine/Cut/Scheduler/ScheduleBinary.h>

namespace vireo::cinema::cutclip {

std::uint32_t VireoPartyClipData::GroupMask(const std::uint8_t* record) {
    std::uint32_t mask = 0;
    for (std::size_t i = 0; i < kSwitchCount; ++i)
        if (record[kSwitches + i] != 0) mask |= 1u << i;
    return mask;
}

void VireoPartyClip::OnEnter(Sched::ClipParameter& parameter) {
    ClipBase::OnEnter(parameter);
    const std::int32_t mode = Sched::ReadS32(record_ + Record::kMode);
    if (mode != Record::kShow && mode != Record::kHide) return;
    field::api::SetObjectGroupsVisible(mode == Record::kShow ? 1 : 0, Record::GroupMask(record_));
}

}  // namespace vireo::cinema::cutclip
