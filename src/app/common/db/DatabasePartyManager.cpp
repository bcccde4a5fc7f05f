#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseSave.h>
#include <util/lib_sys/DebugLog.h>

#include <new>

namespace vireo::db {
namespace {
DatabasePartyManager* gManager = nullptr;
}  // namespace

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
    bags_.resetAll();
}

}  // namespace vireo::db
