/*
 * Free functions that read and change party members by numeric id. They fetch the
 * DatabasePartyManager singleton afresh on each call, and when it or the member is absent a read
 * gives a neutral value such as 0, -1, null or an empty name. Reads take fields straight from the
 * member record; most writes go through the manager, but the settings slots and the counter are
 * written in place. Two longer routines teach abilities in bulk, one from the resident ability
 * sheets and one from a sheet the caller names, and both sort the member's list after the last
 * row.
 */
#include <app/common/db/DatabaseAbilityItem.h>
#include <app/common/db/DatabaseApi.h>
#include <app/common/db/DatabaseApiLocal.h>
#include <app/common/db/DatabaseBattleAbility.h>
#include <app/common/db/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/DatabasePartyLookup.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/ds/Datasheet.h>
#include <app/common/ds/DatasheetSchemas.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <string_view>

namespace vireo::db {
namespace {

using Ability = SheetReader<ds::schema::kBtAbilityFields, kSheetBattleAbility>;
using AutoAbility = SheetReader<ds::schema::kBtAutoAbilityFields, kSheetBattleAutoAbility>;

DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}

// Null stands for both a missing manager and an id without a record, so callers need one test. The
// pointer is looked up again for each call and is not kept.
DatabasePartyMember* member(std::int32_t id) {
    DatabasePartyManager* m = manager();
    return m != nullptr ? m->getMember(id) : nullptr;
}

// The length stops at kSize, so a name that fills the array without a terminator is still read
// within bounds. The view points into name and must not outlive it.
std::string_view textOf(const FixedName& name) {
    return {name.chars, strnlen(name.chars, FixedName::kSize)};
}

bool digit(char c) {
    return c >= '0' && c <= '9';
}

// Character codes ("c" or "k" and three digits), monster skills ("ms...") and the
// element and weapon variants are never taught from the sheet.
bool teachableCommandName(std::string_view n) {
    if (n.size() < 3) return false;
    // The length must be exactly four: "c012" is refused here, while "c0123" and "c01a" go on to
    // the later tests.
    if (n.size() == 4 && (n[0] == 'c' || n[0] == 'k') && digit(n[1]) && digit(n[2]) && digit(n[3])) return false;
    if (n.substr(0, 2) == "ms") return false;
    // Just the last two characters count, so "abcfr" is refused and "frabc" passes.
    for (std::string_view end : {"fr", "ic", "td", "wt"})
        if (n.size() >= 2 && n.substr(n.size() - 2) == end) return false;
    return true;
}

// index is not checked, so callers pass a fixed slot number. A result of -1 can mean an unknown
// member or a stored -1.
std::int32_t setting(std::int32_t id, std::int32_t index) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->settings[index] : -1;
}

// The value is cut to eight signed bits, so -128 to 127 read back as given. An unknown member is
// ignored.
void putSetting(std::int32_t id, std::int32_t index, std::int32_t value) {
    if (DatabasePartyMember* m = member(id)) m->settings[index] = std::int8_t(value);
}

}  // namespace

// An unknown member clears *out, so no earlier name is left in it. Returning out lets the call
// stand inside an expression.
FixedName* getMemberName(std::int32_t id, FixedName* out) {
    if (out == nullptr) return out;
    const DatabasePartyMember* m = member(id);
    *out = m != nullptr ? m->charaName : FixedName{};
    return out;
}

// Hands out the record's own text pointer and not a copy, so it must not be kept beyond the
// record.
const char* getMemberText(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->text : nullptr;
}

const char* getMemberTextByName(const FixedName* name) {
    return name != nullptr ? getMemberText(findPartyMember(*name)) : nullptr;
}

// out may be null when the caller just wants to know whether an extra name exists. False covers
// both an unknown member and an empty name.
bool getMemberExtraName(std::int32_t id, FixedName* out) {
    const DatabasePartyMember* m = member(id);
    const FixedName name = m != nullptr ? m->extraName : FixedName{};
    if (out != nullptr) *out = name;
    return !name.isEmpty();
}

// An index outside 0 to kParams - 1 reads as 0, the same as an unknown member.
std::int32_t getMemberParam(std::int32_t id, std::int32_t index) {
    const DatabasePartyMember* m = member(id);
    if (m == nullptr || index < 0 || index >= DatabasePartyMember::kParams) return 0;
    return m->params[index];
}

bool setMemberParam(std::int32_t id, std::int32_t index, std::int32_t value) {
    DatabasePartyManager* m = manager();
    return m != nullptr && m->setMemberParam(id, index, value);
}

// Adds in 64 bits and clamps, so the result sticks at the limit instead of wrapping: 2147483000
// plus 1000 is stored as 2147483647.
bool addMemberParam(std::int32_t id, std::int32_t index, std::int32_t delta) {
    const std::int64_t sum = std::int64_t(getMemberParam(id, index)) + delta;
    return setMemberParam(id, index, std::int32_t(std::clamp<std::int64_t>(sum, INT_MIN, INT_MAX)));
}

std::int32_t getMemberHp(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->hp : 0;
}

// Reads the value back after the write, so the caller gets what the record now holds, which need
// not be the value passed in.
std::int32_t setMemberHp(std::int32_t id, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMemberHp(id, value);
    return getMemberHp(id);
}

// Comes from hpPair, a different field from the hp that getMemberHp returns. Either pointer may be
// null when that half is not wanted.
void getMemberHpPair(std::int32_t id, std::int32_t* value, std::int32_t* maximum) {
    const DatabasePartyMember* m = member(id);
    if (value != nullptr) *value = m != nullptr ? m->hpPair[0] : 0;
    if (maximum != nullptr) *maximum = m != nullptr ? m->hpPair[1] : 0;
}

void setMemberHpRatio(std::int32_t id, std::int32_t a, std::int32_t b) {
    if (DatabasePartyManager* m = manager()) m->setMemberHpRatio(id, a, b);
}

std::int32_t getMemberQvt(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->qvt : 0;
}

// Works like setMemberHp: the result is read back from the record and is 0 for an unknown member.
std::int32_t setMemberQvt(std::int32_t id, std::int32_t value) {
    if (DatabasePartyManager* m = manager()) m->setMemberQvt(id, value);
    return getMemberQvt(id);
}

void getMemberQvtPair(std::int32_t id, std::int32_t* value, std::int32_t* maximum) {
    const DatabasePartyMember* m = member(id);
    if (value != nullptr) *value = m != nullptr ? m->qvtPair[0] : 0;
    if (maximum != nullptr) *maximum = m != nullptr ? m->qvtPair[1] : 0;
}

void setMemberQvtRatio(std::int32_t id, std::int32_t a, std::int32_t b) {
    if (DatabasePartyManager* m = manager()) m->setMemberQvtRatio(id, a, b);
}

std::int32_t getMemberLevel(std::int32_t id) {
    const DatabasePartyMember* m = member(id);
    return m != nullptr ? m->level : 0;
}

std::int32_t getMemberSetting2(std::int32_t id) {
    return setting(id, 2);
}

void setMemberSetting2(std::int32_t id, std::int32_t value) {
    putSetting(id, 2, value);
}

std::int32_t getMemberSetting3(std::int32_t id) {
    return setting(id, 3);
}

std::int32_t getMemberSetting4(std::int32_t id) {
    return setting(id, 4);
}

void setMemberSetting4(std::int32_t id, std::int32_t value) {
    putSetting(id, 4, value);
}

// count receives the full number even when out is too small: with 12 abilities and a capacity of
// 8, eight names are copied and count is 12. A null out copies nothing, so a first call can ask
// for the size.
void getMemberAbilities(std::int32_t id, FixedName* out, std::int32_t capacity, std::int32_t* count) {
    const DatabasePartyMember* m = member(id);
    const std::int32_t n = m != nullptr ? m->abilityCount : 0;
    for (std::int32_t i = 0; out != nullptr && i < std::min(n, capacity); ++i) out[i] = m->abilities[i];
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

// True means the member exists, not that the order changed.
bool sortMemberAbilities(std::int32_t id) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || m->getMember(id) == nullptr) return false;
    m->sortMemberAbilities(id);
    return true;
}

bool clearMemberAbilities(std::int32_t id) {
    DatabasePartyManager* m = manager();
    return m != nullptr && m->clearMemberAbilities(id);
}

// Goes through the command sheet and then the auto ability sheet; a sheet that is not loaded is
// skipped without stopping the other. A nonzero flag leaves out rows whose reserved flag is set.
// The second parameter is not used. Returns the manager's sort result, or 0 for an unknown member.
std::int32_t learnAbilitiesFromSheet(std::int32_t id, std::int32_t, std::int32_t flag) {
    DatabasePartyManager* m = manager();
    if (m == nullptr || m->getMember(id) == nullptr) return 0;
    if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleAbility); sheet != nullptr && sheet->hasBody()) {
        for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
            FixedName name{};
            // getRowNameById answers 0 on success, so any other result skips the row.
            if (sheet->getRowNameById(&name, i, false) != 0 || !teachableCommandName(textOf(name))) continue;
            const std::uint8_t* row = checkedRow(kSheetBattleAbility, sheet, sheet->getRecordById(i, false));
            if (row == nullptr || Ability::u(row, fieldIndex(ds::schema::kBtAbilityFields, "u1ComAbility")) == 0)
                continue;
            if (flag != 0 && Ability::u(row, fieldIndex(ds::schema::kBtAbilityFields, "u1RsvFlag3")) != 0) continue;
            // Asking first keeps an ability the member already has from being taught twice.
            if (!m->hasMemberAbility(id, name)) m->learnMemberAbility(id, name);
        }
    }
    // Auto abilities use a looser name test, at least two characters, and a different reserved
    // flag column.
    if (const ds::Datasheet* sheet = getResidentDatasheet(kSheetBattleAutoAbility);
        sheet != nullptr && sheet->hasBody()) {
        for (std::int32_t i = 0; i < sheet->getCount(false); ++i) {
            FixedName name{};
            if (sheet->getRowNameById(&name, i, false) != 0 || textOf(name).size() < 2) continue;
            const std::uint8_t* row = checkedRow(kSheetBattleAutoAbility, sheet, sheet->getRecordById(i, false));
            if (row == nullptr) continue;
            if (flag != 0 && AutoAbility::u(row, fieldIndex(ds::schema::kBtAutoAbilityFields, "u1RsvFlag0")) != 0)
                continue;
            if (!m->hasMemberAbility(id, name)) m->learnMemberAbility(id, name);
        }
    }
    return m->sortMemberAbilities(id);
}

namespace {

// Whether bag 5 holds an ability item of that item name that is not equipped.
bool holdsFreeAbilityItem(DatabasePartyManager* m, const FixedName& itemName) {
    return !findFreeAbilityItem(m, itemName).isNone();
}

}  // namespace

// Walks bag 5 in slot order and returns the first match. A bag entry's name holds an ability id,
// not the item name, so each id is resolved to its item before the names are compared. With no
// match it returns a default id, which holdsFreeAbilityItem tests with isNone.
AbilityId findFreeAbilityItem(DatabasePartyManager* m, const FixedName& itemName) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    ItemBag* bag = m != nullptr ? m->itemBags().bag(kAbilityBag) : nullptr;
    if (abilities == nullptr || bag == nullptr || itemName.isEmpty()) return AbilityId();
    for (std::int32_t i = 0; i < bag->getSizeWithOver(); ++i) {
        const AbilityId id = AbilityId::fromName(bag->getEntry(i).name);
        const AbilityItem* item = abilities->getItem(id);
        if (item != nullptr && !item->isEmpty() && item->getItemName() == itemName &&
            (item->getFlags() & AbilityItem::kEquipped) == 0)
            return id;
    }
    return AbilityId();
}

// The counter is capped at 999999 above but may go negative: 999990 plus 20 gives 999999, and 5
// minus 8 gives -3. The 64-bit sum keeps the addition from overflowing before the clamp.
void addMemberCounterAll(std::int32_t amount) {
    constexpr std::int64_t kCounterMax = 999999;
    for (std::int32_t handle = 0; handle < kPartyMemberSlots; ++handle) {
        DatabasePartyMember* record = member(handle);
        if (record == nullptr) continue;
        const std::int64_t sum = std::int64_t(record->counter) + amount;
        record->counter = std::int32_t(std::clamp<std::int64_t>(sum, INT32_MIN, kCounterMax));
    }
}

// Slots without a record are skipped, so refreshMember is called just for members that exist.
void recalcAllMembers() {
    DatabasePartyManager* m = manager();
    for (std::int32_t handle = 0; m != nullptr && handle < kPartyMemberSlots; ++handle)
        if (m->getMember(handle) != nullptr) m->refreshMember(handle);
}

// Teaches the member each ability named by a row of the given sheet and puts the items that go
// with them into the ability bag. A missing or empty sheet changes nothing.
void applyMemberTable(std::int32_t id, const FixedName* sheetName) {
    using Item = SheetReader<ds::schema::kItemFields, kSheetItem>;
    DatabasePartyManager* m = manager();
    ds::DatasheetManager* sheets = ds::DatasheetManager::instance();
    if (m == nullptr || m->getMember(id) == nullptr || sheets == nullptr || sheetName == nullptr ||
        sheetName->isEmpty())
        return;
    const ds::Datasheet* table = sheets->find(*sheetName);
    if (table == nullptr || !table->hasBody()) return;
    for (std::int32_t i = 0; i < table->getCount(false); ++i) {
        FixedName rowName{};
        if (table->getRowNameById(&rowName, i, false) != 0 || rowName.isEmpty()) continue;
        // A row name may be an item or an ability. If the item sheet knows it and gives a script
        // id, that id is the ability; otherwise the row name itself is used.
        FixedName ability = rowName;
        if (const std::uint8_t* item = findResidentRow(kSheetItem, rowName)) {
            const FixedName script = Item::name(item, fieldIndex(ds::schema::kItemFields, "sScriptId"));
            if (!script.isEmpty()) ability = script;
        }
        const std::uint8_t* abilityRow = findResidentRow(kSheetBattleAbility, ability);
        // An ability of kind 15 to 21 is learned without an item. For the rest, including names
        // the ability sheet lacks, an unequipped item must be in the bag, and one is added if none
        // is there.
        const bool learnable = abilityRow != nullptr && BattleAbilityRow(abilityRow).isKind15To21();
        // Uses the row name, not the resolved ability, because the bag is searched and filled by
        // item name.
        if (!learnable && !holdsFreeAbilityItem(m, rowName)) m->addAbilityItemToBag(rowName, false);
        if (!m->hasMemberAbility(id, ability)) m->learnMemberAbility(id, ability);
    }
    m->sortMemberAbilities(id);
}

}  // namespace vireo::db
