/*
 * Answers questions about the current party for callers that hold only names or member ids. Every
 * lookup asks the party manager afresh, directly or through party(), and keeps no state here. With
 * no manager, party or record to ask, it returns an empty name, 0 or -1, so callers need no check
 * of their own.
 */
#include "DatabasePartyLookup.h"

#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/items/DatabaseEquipment.h>
#include <app/common/db/party/DatabasePartyManager.h>

namespace vireo::db {
namespace {
// Null when the manager does not exist or its current index has no party; the lookups below test
// for both at once.
DatabaseParty* party() {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->currentParty() : nullptr;
}
}  // namespace

std::int32_t findPartyMember(const FixedName& charaName) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    if (m == nullptr || charaName.isEmpty()) return kNoMember;
    return m->findMemberByName(charaName);
}

std::int32_t getFieldMembers(std::int32_t* out, std::int32_t capacity) {
    const DatabaseParty* p = party();
    if (p == nullptr) return 0;
    std::int32_t members[kPartyFieldMax];
    const std::int32_t count = p->getFieldMembers(members);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < capacity; ++i) out[n++] = members[i];
    return n;
}

// The result is packed: if the second of three members has no character, out holds the first and
// third and the count is 2. An index in out is therefore not a battle slot.
std::int32_t getBattleMemberCharas(std::int32_t* out, std::int32_t capacity) {
    const DatabaseParty* p = party();
    if (p == nullptr) return 0;
    std::int32_t members[kPartyBattleMax];
    const std::int32_t count = p->getBattleMembers(members);
    std::int32_t n = 0;
    for (std::int32_t i = 0; i < count && n < capacity && n < kBattleMemberCount; ++i) {
        // A member reaches its character by name; a member without a character is left out.
        const DatabaseCharaHandle chara(getMemberName(members[i]));
        if (chara.getId() != -1) out[n++] = chara.getId();
    }
    return n;
}

FixedName getMemberName(std::int32_t member) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const DatabasePartyMember* record = m != nullptr ? m->getMember(member) : nullptr;
    return record != nullptr ? record->name : FixedName{};
}
FixedName getMemberSpecName(std::int32_t member) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    return m != nullptr ? m->getMemberCharaSpec(member) : FixedName{};
}
FixedName getMemberEquipmentName(std::int32_t member, std::int32_t slot) {
    // Members wear the current style's weapon and shield; the member itself is not consulted.
    const DatabaseParty* p = party();
    DatabaseEquipmentManager* e = DatabaseEquipmentManager::instance();
    if (p == nullptr || e == nullptr || member == kNoMember || (slot != 0 && slot != 1)) return FixedName{};
    // Style equipment slots lie one higher than the slots asked for here: weapon 0 reads style
    // slot 1, shield 1 reads style slot 2.
    const EquipmentEntry* entry = e->getEntry(p->getStyleEquipment(p->getCurrentStyle(), slot + 1));
    if (entry == nullptr || entry->name.chars[0] == 'c') return FixedName{};
    return entry->name;
}
// A 0 may be the member's own setting or mean that no such member exists.
std::uint8_t getMemberSetting9(std::int32_t member) {
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const DatabasePartyMember* record = m != nullptr ? m->getMember(member) : nullptr;
    return record != nullptr ? record->statusByteI : 0;
}
std::int32_t getCurrentStyleIndex() {
    const DatabaseParty* p = party();
    return p != nullptr ? p->getCurrentStyle() : -1;
}
FixedName getStyleName(std::int32_t style) {
    const DatabaseParty* p = party();
    const PartyStyle* s = p != nullptr ? p->style(style) : nullptr;
    if (s == nullptr) return FixedName{};
    // Starts empty, and is returned that way when the lookup writes no text.
    FixedName text;
    getStyleItemName(&text, &s->getPresetName());
    return text;
}
// The index is checked before the colour is read; an index outside 0..15 gives 0, which a real
// style may hold too.
std::uint8_t getStyleByte(std::int32_t style) {
    const DatabaseParty* p = party();
    return p != nullptr && style >= 0 && style < kPartyStyleCount ? p->getStyleColour(style) : 0;
}

}  // namespace vireo::db
