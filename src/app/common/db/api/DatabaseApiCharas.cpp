/*
 * Gives access to characters, ability items and party members by fetching the matching singleton
 * manager when a call needs it and forwarding to it. A missing manager is not an error here: the
 * call does nothing or yields false, zero, an empty name or a default handle. Functions that take
 * an out pointer return that same pointer, and return early when it is null.
 */
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>
#include <app/common/db/chara/DatabaseCharaManager.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::db {

void renameChara(const FixedName* oldName, const FixedName* newName) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    if (manager != nullptr && oldName != nullptr && newName != nullptr) manager->renameChara(*oldName, *newName);
}

bool checkCharasInBattleArea(std::int32_t areaObject) {
    DatabaseCharaManager* manager = DatabaseCharaManager::instance();
    return manager != nullptr && manager->checkBattleArea(areaObject);
}

std::int32_t getAbilityItemValue(std::int32_t id, std::int32_t kind) {
    DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance();
    // The none id is filtered out before the lookup. A result of 0 can mean no item or a stored 0.
    const AbilityItem* item = a != nullptr && id != AbilityId::kNone ? a->getItem(AbilityId(id)) : nullptr;
    return item != nullptr ? item->getValue(kind) : 0;
}

std::int32_t getAbilityItemMode(std::int32_t id) {
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[DB] ability items keep no mode value yet: item %d reads mode 0\n", int(id));
    return 0;
}

FixedName* getAbilityItemName(std::int32_t id, FixedName* out) {
    if (out == nullptr) return out;
    *out = FixedName{};
    DatabaseAbilityItemManager* a = DatabaseAbilityItemManager::instance();
    const AbilityItem* item = a != nullptr && id != AbilityId::kNone ? a->getItem(AbilityId(id)) : nullptr;
    if (item != nullptr && !item->isEmpty()) *out = item->getName();
    return out;
}

// Must not be given the same object for out and itemName, because out is cleared before itemName
// is read. Every later failure therefore leaves out empty.
FixedName* addAbilityItemReward(FixedName* out, const FixedName* itemName, std::int32_t levelOffset,
                                std::int32_t boosted) {
    if (out == nullptr) return out;
    *out = FixedName{};
    DatabasePartyManager* m = DatabasePartyManager::instance();
    if (m == nullptr || itemName == nullptr || itemName->isEmpty()) return out;
    AbilityItem probe;
    probe.assignFixed(*itemName);
    // A placeholder counts as level 1, so with an offset of 2 it asks for level 3.
    const std::int32_t level = (probe.isPlaceholder() ? 1 : probe.getLevel()) + levelOffset;
    const FixedName reward = findAbilityItemForLevel(probe.getName(), level);
    if (reward.isEmpty()) return out;
    const AbilityId id = m->addAbilityItemToBag(reward, boosted != 0);
    // The name reported comes from the id the bag returned, so a refused add leaves out empty.
    if (!id.isNone()) *out = id.getName();
    return out;
}

DatabaseCharaHandle* makeMemberHandle(std::int32_t member, DatabaseCharaHandle* out) {
    if (out == nullptr) return out;
    DatabasePartyManager* m = DatabasePartyManager::instance();
    const DatabasePartyMember* record = m != nullptr ? m->getMember(member) : nullptr;
    // The character the member was given, else the first one of its name.
    if (record == nullptr)
        *out = DatabaseCharaHandle();
    else
        *out = !record->chara.isEmpty() ? record->chara : DatabaseCharaHandle(record->name);
    return out;
}

void ignoreHandle(const DatabaseCharaHandle*) {}

}  // namespace vireo::db
