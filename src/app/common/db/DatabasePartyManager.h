// The party manager: the game data of the player's party. In this build it holds the item
// bag set and registers the ten category bags as saved sections; the members, money, flags
// and styles of the party join it later. One instance, created with the database (tests
// create it); main thread.
#pragma once
#include <app/common/db/DatabaseItemBag.h>

namespace vireo::db {

class DatabasePartyManager {
public:
    static void createInstance();      // once; later calls do nothing
    static DatabasePartyManager* instance();  // null before createInstance
    static void destroyInstance();

    ItemBagSet& itemBags() { return bags_; }
    // The ten category bags join the application's save data (registerSaveSection).
    void registerSections();
    // Releases the game data: every bag emptied, the backup dropped.
    void release();

private:
    DatabasePartyManager() = default;
    ItemBagSet bags_;
};

}  // namespace vireo::db
