// The party manager: the game data of the player's party. In this build it holds the item
// bag set, registers the ten category bags as saved sections and adds ability items to
// their bag; the members, money, flags, styles and the obtained-item counts of the party
// join it later. One instance, created with the database (tests
// create it); main thread.
#pragma once
#include <app/common/db/DatabaseAbilityItem.h>
#include <app/common/db/DatabaseItemBag.h>

namespace vireo::db {

class DatabasePartyManager {
public:
    static void createInstance();             // once; later calls do nothing
    static DatabasePartyManager* instance();  // null before createInstance
    static void destroyInstance();

    ItemBagSet& itemBags() { return bags_; }
    // The ten category bags join the application's save data (registerSaveSection).
    void registerSections();
    // Releases the game data: every bag emptied, the backup dropped.
    void release();
    // Creates the ability item (none, and nothing else done, when the stock and its overflow
    // are full) and puts its id's text form into the ability bag; a bag that refuses it
    // clears the item again (none). An item that lands in the bag's overflow is printed.
    AbilityId addAbilityItemToBag(const FixedName& itemName, bool boosted);

private:
    DatabasePartyManager() = default;
    ItemBagSet bags_;
};

}  // namespace vireo::db
