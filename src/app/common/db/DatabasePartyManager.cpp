#include <app/common/db/DatabasePartyManager.h>
#include <app/common/db/DatabaseSave.h>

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

void DatabasePartyManager::release() {
    bags_.resetAll();
}

}  // namespace vireo::db
