// The party manager: the game data of the player's party. In this build it holds the item
// bag set with its ten saved category bags, party 0 with its styles, and three member
// records; the members' sheet values, money, flags and the obtained-item counts join it
// later. One instance, created with the database (tests create it); main thread.
#pragma once
#include <app/common/db/DatabaseAbilityItem.h>
#include <app/common/db/DatabaseItemBag.h>
#include <app/common/db/DatabaseParty.h>

namespace vireo::db {

constexpr std::int32_t kPartyMemberSlots = 3;
constexpr std::int32_t kMemberEquipmentSlots = 8;
constexpr std::uint8_t kMemberKindMascot = 17;
constexpr std::uint8_t kPlacementNone = 255;

// What the parties read and write of one member.
struct DatabasePartyMember {
    static constexpr std::uint8_t kBattle = 1 << 1;
    static constexpr std::uint8_t kLeader = 1 << 2;
    static constexpr std::uint8_t kField = 1 << 3;
    static constexpr std::uint8_t kPartner = 1 << 4;

    std::int32_t id = -1;  // the handle: the slot, high byte 0
    FixedName charaName{};
    std::uint8_t flags = 0;
    std::uint8_t kind = 0;
    std::uint8_t partyNumber = kPlacementNone;
    std::uint8_t battleSlot = kPlacementNone;
    std::uint8_t battlePosition = kPlacementNone;
    std::uint8_t fieldSlot = kPlacementNone;
    std::uint8_t fieldPosition = kPlacementNone;
    std::int32_t equipment[kMemberEquipmentSlots] = {-1, -1, -1, -1, -1, -1, -1, -1};
    FixedName styleText{};
    std::uint8_t colour = 0;
    std::int32_t refreshCount = 0;  // times the derived values were asked to be recomputed
};

class DatabasePartyManager {
public:
    static void createInstance();             // once; later calls do nothing
    static DatabasePartyManager* instance();  // null before createInstance
    static void destroyInstance();

    ItemBagSet& itemBags() { return bags_; }
    // The ten category bags and the party join the application's save data.
    void registerSections();
    // Releases the game data: every bag emptied, the backup dropped, the party's and the
    // slots' members released.
    void release();
    // Creates the ability item (none, and nothing else done, when the stock and its overflow
    // are full) and puts its id's text form into the ability bag; a bag that refuses it
    // clears the item again (none). An item that lands in the bag's overflow is printed.
    AbilityId addAbilityItemToBag(const FixedName& itemName, bool boosted);

    // Party 0 is the only party; the current-party index accepts 0 and 1.
    DatabaseParty* getParty(std::int32_t index);
    DatabaseParty* currentParty();
    bool setCurrentPartyIndex(std::int32_t index);
    std::int32_t getCurrentPartyIndex() const { return currentPartyIndex_; }
    std::int32_t getCurrentPartyLeader();
    FixedName getCurrentPartyName();
    std::int32_t getPartyThreshold() const { return 0; }

    // Takes the first free member slot: the member's handle, -1 when all are used.
    std::int32_t addMember(const FixedName& charaName, std::uint8_t kind);
    // Frees the member's slot (a temporary member); the caller has taken it out of the party.
    void releaseMember(std::int32_t handle);
    // Null for -1, a handle with a high byte, or a slot not in use.
    DatabasePartyMember* getMember(std::int32_t handle);
    // Slot 0..7; the equipped mark moves from the old piece to the new one.
    void setMemberEquipment(std::int32_t handle, std::int32_t slot, std::int32_t equipmentId);
    void setMemberStyleText(std::int32_t handle, const FixedName& text);
    void setMemberStyleColour(std::int32_t handle, std::uint8_t colour);
    // Asks for the member's derived values to be recomputed (the recomputation itself comes
    // with the members' sheet values).
    void refreshMember(std::int32_t handle);

private:
    DatabasePartyManager();
    ItemBagSet bags_;
    DatabaseParty party_;
    DatabasePartyMember members_[kPartyMemberSlots];
    std::int32_t currentPartyIndex_ = 0;
};

// Whether a style of the current party holds the equipment piece (the ability item); false
// without a party manager.
bool isEquippedInAnyStyle(std::int32_t equipmentId);
bool isAbilityInAnyStyle(std::int32_t abilityId);

}  // namespace vireo::db
