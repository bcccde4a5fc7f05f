/*
 * Flat functions that reach party members by id, resolving the id through the party manager on
 * each call. Reads take values straight from the member's record and fall back to zero, -1, null
 * or an empty name when there is none. Most writes go through the manager, while the status bytes,
 * the points and the learning from sheets act on the record itself. One further function joins the
 * ability bag with the ability item manager to find an item nobody wears.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/api/DatabaseApiLocal.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyLookup.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace vireo::db {
namespace {


DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}

// Null stands for a missing manager as well as a missing member, so callers need just one test.
DatabasePartyMember* member(std::int32_t id) {
    DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMember(id) : nullptr;
}

// The member's status bytes the API reaches by number: 2 the battle position, 3 the field
// slot, 4 the field position; -1 for no member.
std::uint8_t* statusByte(DatabasePartyMember* m, std::int32_t index) {
    // The result points into the live record, so one lookup serves both reading and writing. An
    // index outside 2 to 4 gives null, which setting turns into -1 and putSetting into no write.
    if (m == nullptr) return nullptr;
    switch (index) {
    case 2: return &m->battlePosition;
    case 3: return &m->fieldSlot;
    case 4: return &m->fieldPosition;
    default: return nullptr;
    }
}

std::int32_t setting(std::int32_t id, std::int32_t index) {
    const std::uint8_t* b = statusByte(member(id), index);
    // The byte is read as signed: a stored 255 gives -1, the same answer as for no member, and 200
    // gives -56. Values from 0 to 127 come back unchanged.
    return b != nullptr ? std::int8_t(*b) : -1;
}

void putSetting(std::int32_t id, std::int32_t index, std::int32_t value) {
    // Only the low eight bits are kept: -1 is stored as 255 and reads back as -1, while 256 is
    // stored as 0.
    if (std::uint8_t* b = statusByte(member(id), index)) *b = std::uint8_t(value);
}

}  // namespace

FixedName* getMemberName(std::int32_t id, FixedName* out) {
    if (out == nullptr) return out;
    const DatabasePartyMember* m = member(id);
    *out = m != nullptr ? m->name : FixedName{};
    return out;
}

const char* getMemberText(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    // Hands out the record's own text without making a copy, so do not free it.
    return m != nullptr ? m->text : nullptr;
}

const char* getMemberTextByName(const FixedName* name) {
    return name != nullptr ? getMemberText(findPartyMember(*name)) : nullptr;
}

bool getMemberExtraName(std::int32_t id, FixedName* out) {
    const DatabasePartyMember* m = member(id);
    const FixedName name = m != nullptr ? m->altName : FixedName{};
    // The output is written even when the name is empty, and the result tells the two cases apart.
    // Pass null to ask only whether there is such a name.
    if (out != nullptr) *out = name;
    return !name.isEmpty();
}

FixedName* getMemberCharaSpecName(std::int32_t id, FixedName* out) {
    if (out == nullptr) return out;
    const DatabasePartyMember* m = member(id);
    *out = m != nullptr ? m->getEffectiveBattleCharaSpec() : FixedName{};
    return out;
}

std::int32_t getMemberParam(std::int32_t id, std::int32_t index) {
    const DatabasePartyMember* m = member(id);
    // Zero may be a real value or mean that there is no member.
    return m != nullptr ? m->getParam(index) : 0;
}

bool setMemberParam(std::int32_t id, std::int32_t index, std::int32_t value) {
    DatabasePartyManager* m = manager();
    return m != nullptr && m->setMemberParam(id, index, value);
}

bool addMemberParam(std::int32_t id, std::int32_t index, std::int32_t delta) {
    // Summed in 64 bits and clamped before narrowing, so a large delta stops at the limit instead
    // of overflowing: 2147483647 plus 1 stays 2147483647.
    const std::int64_t sum = std::int64_t(getMemberParam(id, index)) + delta;
    return setMemberParam(id, index, std::int32_t(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX)));
}

std::int32_t getMemberHp(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->hp : 0;
}

std::int32_t setMemberHp(std::int32_t id, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMemberHp(id, value);
    // Reads the record again rather than returning the argument, so the caller sees what the
    // manager really stored, or 0 for no member.
    return getMemberHp(id);
}

void getMemberHpPair(std::int32_t id, std::int32_t* value, std::int32_t* maximum) {
    const DatabasePartyMember* m = member(id);
    // The pair comes from the stored hpRatio, not from hp and getHpMax, so it need not match what
    // getMemberHp and getMemberHpMax return. Either pointer may be null.
    if (value != nullptr) *value = m != nullptr ? m->hpRatio[0] : 0;
    if (maximum != nullptr) *maximum = m != nullptr ? m->hpRatio[1] : 0;
}

std::int32_t getMemberHpMax(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    // Capped while still 64 bits wide, since narrowing first could turn a large maximum negative:
    // 3000000000 becomes 2147483647.
    return m != nullptr ? std::int32_t(std::min<std::int64_t>(m->getHpMax(), INT32_MAX)) : 0;
}

void setMemberHpRatio(std::int32_t id, std::int32_t a, std::int32_t b) {
    if (DatabasePartyManager* m = manager()) m->setMemberHpRatio(id, a, b);
}

std::int32_t getMemberQvt(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->gauge : 0;
}

std::int32_t setMemberQvt(std::int32_t id, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMemberQvt(id, value);
    // Returns the gauge as stored after the manager's call, the same pattern as setMemberHp.
    return getMemberQvt(id);
}

void getMemberQvtPair(std::int32_t id, std::int32_t* value, std::int32_t* maximum) {
    const DatabasePartyMember* m = member(id);
    // Read from gaugeRatio, separate from the gauge field that getMemberQvt returns; either
    // pointer may be null.
    if (value != nullptr) *value = m != nullptr ? m->gaugeRatio[0] : 0;
    if (maximum != nullptr) *maximum = m != nullptr ? m->gaugeRatio[1] : 0;
}

void setMemberQvtRatio(std::int32_t id, std::int32_t a, std::int32_t b) {
    if (DatabasePartyManager* m = manager()) m->setMemberQvtRatio(id, a, b);
}

std::int32_t getMemberLevel(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    // The level is the record's specByte, widened to 32 bits.
    return m != nullptr ? m->specByte : 0;
}

std::int32_t getMemberSetting2(std::int32_t id) {
    return setting(id, 2);
}

void setMemberSetting2(std::int32_t id, std::int32_t value) {
    putSetting(id, 2, value);
}

std::int32_t getMemberSetting3(std::int32_t id) {
    // Through these functions the field slot can be read but not written, unlike settings 2 and 4.
    return setting(id, 3);
}

std::int32_t getMemberSetting4(std::int32_t id) {
    return setting(id, 4);
}

void setMemberSetting4(std::int32_t id, std::int32_t value) {
    putSetting(id, 4, value);
}

void getMemberAbilities(std::int32_t id, FixedName* out, std::int32_t capacity, std::int32_t* count) {
    const DatabasePartyMember* m = member(id);
    // With no member the output array is left untouched and the count is 0, so go by the count
    // before reading any name.
    const std::int32_t n = m != nullptr ? m->getLearnedAbilities(out, capacity) : 0;
    if (count != nullptr) *count = n;
}

bool hasMemberAbility(std::int32_t id, const FixedName* name) {
    DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr && m->hasMemberAbility(id, *name);
}

bool learnMemberAbility(std::int32_t id, const FixedName* name) {
    DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr && m->learnMemberAbility(id, *name);
}

bool forgetMemberAbility(std::int32_t id, const FixedName* name) {
    DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr && m->forgetMemberAbility(id, *name);
}

bool sortMemberAbilities(std::int32_t id) {
    DatabasePartyManager* m = manager();
    // The member is checked here because the sort call's outcome is not looked at; true means that
    // the member exists, not that the order changed.
    if (m == nullptr || m->getMember(id) == nullptr) return false;
    m->sortMemberAbilities(id);
    return true;
}

bool clearMemberAbilities(std::int32_t id) {
    DatabasePartyManager* m = manager();
    return m != nullptr && m->clearMemberAbilities(id);
}

std::int32_t learnAbilitiesFromSheet(std::int32_t id, std::int32_t, std::int32_t flag) {
    DatabasePartyMember* m = member(id);
    if (m == nullptr) return 0;
    m->learnAllAbilities(flag != 0);
    // The total the member knows after the call, not the number newly learned. The unnamed second
    // argument has no effect, and any non-zero flag counts as true.
    return m->learnedCount;
}


AbilityId findFreeAbilityItem(DatabasePartyManager* m, const FixedName& itemName) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    ItemBag* bag = m != nullptr ? m->itemBags().bag(kAbilityBag) : nullptr;
    if (abilities == nullptr || bag == nullptr || itemName.isEmpty()) return AbilityId();
    // The bag lists each ability item by its id in text form, so every entry is turned back into
    // an id and looked up. Bag order decides which of several equal items is found first, and the
    // entries counted by getSizeWithOver are searched too.
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        const AbilityId id = AbilityId::fromName(bag->getEntry(i).name);
        const AbilityItem* item = abilities->getItem(id);
        // An entry whose id leads to no item, or to an empty one, is passed over and the search
        // goes on.
        if (item != nullptr && !item->isEmpty() && item->getItemName() == itemName &&
            (item->getFlags() & AbilityItem::kEquipped) == 0)
            return id;
    }
    return AbilityId();
}

void addMemberCounterAll(std::int32_t amount) {
    DatabasePartyManager* m = manager();
    // The manager test sits in the loop condition, so without a manager no slot is visited; slots
    // with no record are skipped.
    for (std::int32_t slot = 0; m != nullptr && slot < kPartyMemberSlots; ++slot)
        if (DatabasePartyMember* record = m->memberAtSlot(slot)) record->addPoints(amount);
}

void recalcAllMembers() {
    if (DatabasePartyManager* m = manager()) m->recalculateAllMembers();
}

void applyMemberTable(std::int32_t id, const FixedName* sheetName) {
    DatabasePartyMember* m = member(id);
    if (m != nullptr && sheetName != nullptr) m->learnAbilitiesFromSheet(*sheetName);
}

}  // namespace vireo::db
