/*
 * Holds two party clips that do their work on enter. One shows or hides the object groups picked
 * by the record's switch bytes. The other tests a character name against the party's leader, its
 * members or the battle members, and leaves 1 or 0 as the clip's value.
 */
#include <app/common/cinema/cutclip/CutClipVireoParty.h>

#include <app/common/cinema/cutclip/CutClipCommon.h>
#include <app/common/cinema/cutclip/CutClipVireoProxyActor.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/field/FieldApiMarker.h>

#include <cstring>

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
    // Any other mode leaves the groups as they are.
    if (mode != Record::kShow && mode != Record::kHide) return;
    field::api::SetObjectGroupsVisible(mode == Record::kShow ? 1 : 0, Record::GroupMask(record_));
}

namespace {

// At most 15 characters of a 16-byte name field.
FixedName nameField(const std::uint8_t* at) {
    FixedName out{};
    std::memcpy(out.chars, at, VireoPartyInfoClipData::kNameBytes - 1);
    return out;
}

}  // namespace

void VireoPartyInfoClip::OnEnter(Sched::ClipParameter& parameter) {
    FixedName name = nameField(record_ + Record::kName);
    Sched::IScheduleActor* actor = parameter.GetActor(GetActorIndex());
    // The record's name is only the fallback: a bound proxy actor with a non-empty character name
    // replaces it.
    if (auto* proxy = isProxyActor(parameter, actor) ? dynamic_cast<VireoProxyActor*>(actor) : nullptr) {
        // The proxy's name block: the spec name, then the character name.
        if (const std::uint8_t* block = proxy->nameBlock(2 * VireoProxyActor::kNameBytes)) {
            const FixedName bound = nameField(block + VireoProxyActor::kNameBytes);
            if (!bound.isEmpty()) name = bound;
        }
    }
    ClipBase::OnEnter(parameter);
    bool result = false;
    // Tests 4 to 6 give the same result as 1 to 3; an unknown test leaves 0.
    switch (Sched::ReadS32(record_ + Record::kTest)) {
        case 1:
        case 4: {
            FixedName leader{};
            db::getPartyLeaderName(&leader);
            // Without the emptiness test, an empty name would match a leader name that is also
            // empty.
            result = !name.isEmpty() && leader == name;
            break;
        }
        case 2:
        case 5:
            result = db::isPartyMemberName(&name);
            break;
        case 3:
        case 6:
            result = db::isBattleMemberName(&name);
            break;
        default:
            break;
    }
    SetValue(result ? 1 : 0);
}

}  // namespace vireo::cinema::cutclip
