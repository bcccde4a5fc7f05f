// What the debug commands and the debug set-up need of the game database: the item sheet,
// item bags, party members, money, points, quest and event flags, each a thin caller of the
// flat API and the party manager. Removing pieces (weapons, accessories, abilities, garbs,
// shields) by name and normalising a bag are not reached from here: they are refused, and
// the first such call logs one line saying so.
#pragma once
#include <cstdint>

namespace vireo::db {

struct ItemRecord {
    std::uint32_t flags = 0;  // bit 19: handed out by the debug set-up
    std::uint8_t kind = 0;    // kinds 0-9 have item bags
    std::uint8_t subKind = 0;
};
constexpr std::uint32_t kItemDebugHandOut = 1u << 19;
constexpr std::uint32_t kItemBagKinds = 10;

// Null when the sheet has no such name (name of at most 15 characters).
const ItemRecord* findItem(const char* name);
// Rows of the item sheet in record-id order; 0 while there is no database.
std::uint32_t itemSheetRowCount();
// The row's name; null when out of range.
const char* itemSheetRowName(std::uint32_t row);
// Items in the bag of kind (0-9); 0 when none or unknown.
std::int32_t countItemsInBag(std::uint32_t kind);
// How many of the item the party holds.
std::int32_t heldItemCount(const char* name);
// Empty entries of the kind's bag.
std::int32_t emptyBagEntries(std::uint32_t kind);
// false when refused.
bool addItem(const char* name, std::int32_t count, std::int32_t flag);
bool removeItem(const char* name, std::int32_t count);
// Settles the kind's bag: what lies beyond its size is discarded (pieces and abilities released,
// each reported), overflow pieces still in it move into the regular ids.
void normaliseBag(std::uint32_t kind);

// One of the three party members by name; -1 when none.
std::int32_t findPartyMember(const char* name);
bool teachAbility(std::int32_t member, const char* ability);
bool forgetAbility(std::int32_t member, const char* ability);

void setPartyMoney(std::int64_t money);  // clamped to 0..999,999,999; nothing without the party manager
void addPartyPoints(std::int64_t points);  // total clamped to 999,999
bool setEventFlag(const char* name, std::int32_t value);
// Under the battle results' lock, a fresh best score (999,999, 0, 15) for every row of
// "r_bt_score_rslt" at each difficulty; false without the battle results.
bool fillBattleScores();

}  // namespace vireo::db
