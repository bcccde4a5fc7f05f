#include <app/common/db/DatabaseEquipment.h>
#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseSave.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::db {
namespace {
DatabasePartyManager* gManager = nullptr;

void markWorn(std::int32_t equipmentId, bool on) {
    DatabaseEquipmentManager* equipment = DatabaseEquipmentManager::instance();
    EquipmentEntry* e = equipment != nullptr && equipmentId >= 0 ? equipment->getEntry(equipmentId) : nullptr;
    if (e == nullptr || e->name.isEmpty()) return;
    if (on)
        e->flags |= EquipmentEntry::kWorn;
    else
        e->flags &= std::uint8_t(~EquipmentEntry::kWorn);
}
}  // namespace

DatabasePartyManager::DatabasePartyManager() {
    party_.reset(0);
}

void DatabasePartyManager::createInstance() {
    if (gManager == nullptr) gManager = new (std::nothrow) DatabasePartyManager();
}

DatabasePartyManager* DatabasePartyManager::instance() {
    return gManager;
}

void DatabasePartyManager::destroyInstance() {
    delete gManager;
    gManager = nullptr;
}

void DatabasePartyManager::registerSections() {
    struct Registerer : ItemBagSet::IBagVisitor {
        void visit(ItemBag* bag) override { registerSaveSection(bag); }
    } registerer;
    bags_.visitBags(&registerer);
    registerSaveSection(&party_);
}

AbilityId DatabasePartyManager::addAbilityItemToBag(const FixedName& itemName, bool boosted) {
    constexpr std::int32_t kAbilityBag = 5;
    DatabaseAbilityItemManager* abilities = DatabaseAbilityItemManager::instance();
    if (abilities == nullptr) return AbilityId();
    const AbilityId id = abilities->addAbilityItem(nullptr, itemName, boosted);
    if (id.isNone()) return id;
    const FixedName text = id.getName();
    const std::int32_t result = bags_.push(kAbilityBag, text, 1);
    if (result == 0) {
        abilities->clearAbilityItem(id);
        return AbilityId();
    }
    if (result == 2) debugPrintf("[DB] ability over %s -> %s\n", itemName.c_str(), text.c_str());
    return id;
}

void DatabasePartyManager::release() {
    party_.reset(party_.getPartyNumber());
    for (DatabasePartyMember& m : members_) m = DatabasePartyMember();
    currentPartyIndex_ = 0;
    bags_.resetAll();
}

DatabaseParty* DatabasePartyManager::getParty(std::int32_t index) {
    return index == 0 ? &party_ : nullptr;
}

DatabaseParty* DatabasePartyManager::currentParty() {
    return getParty(currentPartyIndex_);
}

bool DatabasePartyManager::setCurrentPartyIndex(std::int32_t index) {
    if (index != 0 && index != 1) return false;
    currentPartyIndex_ = index;
    return true;
}

std::int32_t DatabasePartyManager::getCurrentPartyLeader() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getLeader() : -1;
}

FixedName DatabasePartyManager::getCurrentPartyName() {
    DatabaseParty* party = currentParty();
    return party != nullptr ? party->getName() : FixedName{};
}

std::int32_t DatabasePartyManager::addMember(const FixedName& charaName, std::uint8_t kind) {
    for (std::int32_t slot = 0; slot < kPartyMemberSlots; ++slot) {
        DatabasePartyMember& m = members_[slot];
        if (m.id != -1) continue;
        m = DatabasePartyMember();
        m.id = slot;
        m.charaName = charaName;
        m.kind = kind;
        return slot;
    }
    return -1;
}

void DatabasePartyManager::releaseMember(std::int32_t handle) {
    if (DatabasePartyMember* m = getMember(handle)) *m = DatabasePartyMember();
}

DatabasePartyMember* DatabasePartyManager::getMember(std::int32_t handle) {
    if (handle == -1 || (handle & ~0xFF) != 0) return nullptr;
    if (handle >= kPartyMemberSlots) return nullptr;
    DatabasePartyMember& m = members_[handle];
    return m.id == handle ? &m : nullptr;
}

void DatabasePartyManager::setMemberEquipment(std::int32_t handle, std::int32_t slot, std::int32_t equipmentId) {
    DatabasePartyMember* m = getMember(handle);
    if (m == nullptr || slot < 0 || slot >= kMemberEquipmentSlots || m->equipment[slot] == equipmentId) return;
    markWorn(m->equipment[slot], false);
    m->equipment[slot] = equipmentId;
    // Only party members are active; the recomputation of a slot member outside comes later.
    DatabaseParty* party = currentParty();
    if (party != nullptr && party->isMember(handle)) refreshMember(handle);
    markWorn(equipmentId, true);
}

void DatabasePartyManager::setMemberStyleText(std::int32_t handle, const FixedName& text) {
    if (DatabasePartyMember* m = getMember(handle)) m->styleText = text;
}

void DatabasePartyManager::setMemberStyleColour(std::int32_t handle, std::uint8_t colour) {
    if (DatabasePartyMember* m = getMember(handle)) m->colour = colour;
}

void DatabasePartyManager::refreshMember(std::int32_t handle) {
    if (DatabasePartyMember* m = getMember(handle)) ++m->refreshCount;
}

bool isEquippedInAnyStyle(std::int32_t equipmentId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isEquippedInAnyStyle(equipmentId);
}

bool isAbilityInAnyStyle(std::int32_t abilityId) {
    DatabasePartyManager* manager = DatabasePartyManager::instance();
    DatabaseParty* party = manager != nullptr ? manager->currentParty() : nullptr;
    return party != nullptr && party->isAbilityInAnyStyle(abilityId);
}

}  // namespace vireo::db
