// The flat database API: free functions through which scripts' natives, the field, battle,
// scene, cinema and GUI code read and change the database. Each forwards to one operation of
// a database object. Scripts and natives can run before the database is created, so every
// function first tests its object and answers the absent value (0, -1, false or an empty
// name) without it. Main thread and the game's update threads; no lock.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>

namespace vireo::ds {
class Datasheet;
}  // namespace vireo::ds

namespace vireo::db {

// Configuration. Keys 1024..1026 hold values; other keys read 0 and change nothing.
void resetConfig();
void setConfigFlag(std::uint32_t bit, std::int32_t on);
bool getConfigDefaultFlag(std::uint32_t bit);
std::int32_t getConfigValue(std::uint32_t key);
void setConfigValue(std::uint32_t key, std::int32_t value);

// Money within 0..999,999,999 with its earned and spent totals.
std::int32_t getDovin();
void setDovin(std::int32_t value);
std::int32_t addDovin(std::int32_t amount);
std::int32_t getDovinSpent();
std::int32_t getDovinEarned();
void raiseDovinRecord(std::int32_t value);

// The second word ("iVal1") of the "r_vireo" row of that name; def without the row or sheet.
std::int32_t getVireoValue1(const FixedName& name, std::int32_t def);
// The "fVal" of the "r_vireo" row of that name; def when the row is absent.
float getVireoFloat(const FixedName& name, float def);
// The third word ("sResourceName", a text or a text id) of that "r_vireo" row; null without
// the row or sheet.
const char* getVireoText(const FixedName& name);

// GP within 0..maximum; kind 0..5 counts spent GP.
std::int32_t getGp();
void setGp(std::int32_t value);
std::int32_t addGp(std::int32_t amount, std::int32_t kind);
std::int32_t getMaxGp();
void setMaxGp(std::int32_t value);
void addMaxGp(std::int32_t amount);
// GP spent of kind 0..5 (0 outside) and the battle backup of those tallies.
std::uint32_t getUsedGp(std::int32_t kind);
void backupUsedGp();
void restoreUsedGp();
void dropUsedGpBackup();
// Gauge segments of the cost scale needed for the maximum (at most 9) and the remainder;
// (1, maximum) while the scale is not positive.
void getGpGauge(std::int32_t* segments, std::int32_t* rest);
// The GP gauge's bar count: its segments, 1..9 whatever the data say.
std::int32_t getGpBarCount();
std::int32_t getGpUnit();
std::int32_t getGpAux();
void setGpAux(std::int32_t value);

// Time values.
std::int64_t getWorldTimeValue();
void setWorldTimeValue(std::uint32_t low, std::int32_t high);
// Time values 2 and 3 and the life duration from their (low, high) words.
void setWorldTimeB(std::uint32_t low, std::int32_t high);
void setWorldTimeC(std::uint32_t low, std::int32_t high);
void setLifeDuration(std::uint32_t low, std::int32_t high);
std::int64_t getTimeValue2();
void setTimeValue2(std::int64_t value);
std::int64_t getTimeValue3();
void setTimeValue3(std::int64_t value);
std::int64_t getElapsedMs();
void setElapsedMs(std::int64_t value);
void splitMilliseconds(std::int32_t* hours, std::int32_t* minutes, std::int32_t* seconds, std::int32_t* ms);
std::int64_t composeMilliseconds(std::int32_t hours, std::int32_t minutes, std::int32_t seconds, std::int32_t ms);
// Whole seconds of play, at most 999 h 59 min 59 s.
std::int32_t getPlayTimeSeconds();
void setPlayTimeSeconds(std::int32_t seconds);
void addPlayTimeTicks(std::int64_t ticks);

// Counters and stored words.
std::int32_t getStoredWord();
std::int32_t setStoredWord(std::int32_t value);
std::uint32_t getStepCounter();
void addStepCounter(std::uint32_t amount);
// Groups of five: writes (n - 1) / 5 and the rest 1..5 (both 0 for n <= 0); returns five
// times the group when there is one, else 0.
std::int32_t splitIntoFives(std::int32_t* group, std::int32_t* rest, std::int32_t n);
// 5 for 0..9, 4 for 10..19, ... 0 from 50; negative numbers give 5.
std::int32_t rankFromTens(std::int32_t n);
std::uint32_t valueModulo1000(std::uint32_t value);

// Script words 0..10 of the party record; word 3 is the current zone number.
std::int32_t getScriptWord(std::int32_t index);
void setScriptWord(std::int32_t index, std::int32_t value);
void setScriptWord2On();
void setCurrentZoneId(std::int32_t zone);
// The words one by one; word 2 is only ever set to 1 (setScriptWord2On).
inline std::int32_t getScriptWord0() { return getScriptWord(0); }
inline std::int32_t getScriptWord1() { return getScriptWord(1); }
inline std::int32_t getScriptWord2() { return getScriptWord(2); }
inline std::int32_t getScriptWord3() { return getScriptWord(3); }
inline std::int32_t getScriptWord4() { return getScriptWord(4); }
inline std::int32_t getScriptWord5() { return getScriptWord(5); }
inline std::int32_t getScriptWord6() { return getScriptWord(6); }
inline std::int32_t getScriptWord7() { return getScriptWord(7); }
inline std::int32_t getScriptWord8() { return getScriptWord(8); }
inline std::int32_t getScriptWord9() { return getScriptWord(9); }
inline std::int32_t getScriptWord10() { return getScriptWord(10); }
inline void setScriptWord0(std::int32_t value) { setScriptWord(0, value); }
inline void setScriptWord1(std::int32_t value) { setScriptWord(1, value); }
inline void setScriptWord3(std::int32_t value) { setScriptWord(3, value); }
inline void setScriptWord4(std::int32_t value) { setScriptWord(4, value); }
inline void setScriptWord5(std::int32_t value) { setScriptWord(5, value); }
inline void setScriptWord6(std::int32_t value) { setScriptWord(6, value); }
inline void setScriptWord7(std::int32_t value) { setScriptWord(7, value); }
inline void setScriptWord8(std::int32_t value) { setScriptWord(8, value); }
inline void setScriptWord9(std::int32_t value) { setScriptWord(9, value); }
inline void setScriptWord10(std::int32_t value) { setScriptWord(10, value); }
bool isScriptMode6();
bool isScriptMode7();
bool isScriptModeB();

// Locations ("r_loc_name" rows by name) and place names. beginLocation of an unknown name
// changes nothing; an unknown event name ("ev_...") while the field player stands at the
// origin is reported, since its posting position was never set.
void beginLocation(const FixedName* name);
void endLocation(const FixedName* name);
bool isLocationActive();
std::int32_t getLocationKind();
void getLocationPosition(float out[4]);
FixedName* getAreaNameA(FixedName* out);
FixedName* getAreaNameB(FixedName* out);
void setAreaNameDefaultA(const FixedName* name);
void setAreaNameDefaultB(const FixedName* name);
void setAreaNameOverrideA(const FixedName* name);
void setStoredNameC(const FixedName* name);
void setZoneCharaSetName(const FixedName* name);
void setStoredNameD(const FixedName* name);
FixedName* getStoredNameD(FixedName* out);
void setStoredNameE(const FixedName* name);
FixedName* getStoredNameE(FixedName* out);
void setCharaSetName(const FixedName* name);
FixedName* getCharaSetName(FixedName* out);
void setLastSelectedHistoryId(const FixedName* id);
FixedName* getLastSelectedHistoryId(FixedName* out);
void setLastSelectedChaosHistoryId(const FixedName* id);
FixedName* getLastSelectedChaosHistoryId(FixedName* out);
void setHistoryName1(FixedName name);
FixedName getHistoryName1();
void setHistoryName2(FixedName name);
FixedName getHistoryName2();
// The place a history resumes at: the setter keeps rows 2 (the direction) and 3 (the
// position); the getter rebuilds the placement: row 0 (d.z, 0, -d.x, 0), row 1 (0, 1, 0, 0),
// row 2 d, row 3 p. Zero rows (and row 1) without the party manager.
void setHistoryPlacement(Varn::Kiva::Engine::Math::Matrix44 placement);
Varn::Kiva::Engine::Math::Matrix44 getHistoryPlacement();
void clearStoredBlock();
// A name kept outside the party manager (it outlives a game).
void setSelectedHistoryName(const FixedName* name);
FixedName* getSelectedHistoryName(FixedName* out);
void setHistoryNamePair(const FixedName* first, const FixedName* second);
void getHistoryNamePair(FixedName* first, FixedName* second);
FixedName* getCurrentHistoryName(FixedName* out);
// At most 15 characters, zero filled.
FixedName* getCurrentHistoryNameCopy(FixedName* out);

// Save kinds: the active location's kind, else 5 while locked, else the default kind.
void setDefaultSaveKind(std::int32_t kind);
std::int32_t getSaveKindBase();
// 6 when script word 4 is set, else 7 when word 6 is set, else the base; plus 7 when
// withOffset and the result is not 0.
std::int32_t getSaveKind(std::int32_t withOffset);

// Stored names.
FixedName* getStoredName(FixedName* out);
void setStoredName(const FixedName* name);
FixedName* getNameTableEntry(std::int32_t index, FixedName* out);
void setNameTableEntry(std::int32_t index, const FixedName* name);

// Party members by member id (unknown ids give 0, -1 for settings, false, an empty name or
// an empty list, and change nothing).
FixedName* getMemberName(std::int32_t member, FixedName* out);
// The text kept in the member record (null while none is kept, or for an unknown member);
// by name through the party's member lookup.
const char* getMemberText(std::int32_t member);
const char* getMemberTextByName(const FixedName* name);
// A further stored name of the member; false (out emptied) when it is empty or the member
// unknown.
bool getMemberExtraName(std::int32_t member, FixedName* out);
std::int32_t getMemberParam(std::int32_t member, std::int32_t index);
// The member's battle character spec as it stands (its costume's or its own); empty for an
// unknown member.
FixedName* getMemberCharaSpecName(std::int32_t member, FixedName* out);
bool setMemberParam(std::int32_t member, std::int32_t index, std::int32_t value);
// The sum saturates at the int range.
bool addMemberParam(std::int32_t member, std::int32_t index, std::int32_t delta);
std::int32_t getMemberHp(std::int32_t member);
std::int32_t setMemberHp(std::int32_t member, std::int32_t value);
void getMemberHpPair(std::int32_t member, std::int32_t* value, std::int32_t* maximum);
// The member's maximum HP as its style gives it (0 for an unknown member).
std::int32_t getMemberHpMax(std::int32_t member);
void setMemberHpRatio(std::int32_t member, std::int32_t a, std::int32_t b);
std::int32_t getMemberQvt(std::int32_t member);
std::int32_t setMemberQvt(std::int32_t member, std::int32_t value);
void getMemberQvtPair(std::int32_t member, std::int32_t* value, std::int32_t* maximum);
void setMemberQvtRatio(std::int32_t member, std::int32_t a, std::int32_t b);
std::int32_t getMemberLevel(std::int32_t member);
std::int32_t getMemberSetting2(std::int32_t member);
void setMemberSetting2(std::int32_t member, std::int32_t value);
std::int32_t getMemberSetting3(std::int32_t member);
std::int32_t getMemberSetting4(std::int32_t member);
void setMemberSetting4(std::int32_t member, std::int32_t value);
// Copies at most capacity names; *count is the member's whole count (0 when unknown).
void getMemberAbilities(std::int32_t member, FixedName* out, std::int32_t capacity, std::int32_t* count);
bool hasMemberAbility(std::int32_t member, const FixedName* name);
bool learnMemberAbility(std::int32_t member, const FixedName* name);
bool forgetMemberAbility(std::int32_t member, const FixedName* name);
bool sortMemberAbilities(std::int32_t member);
bool clearMemberAbilities(std::int32_t member);
// Teaches the command abilities of "r_bt_ability" (names of three characters or more that
// are no character code "c123"/"k123", do not begin with "ms" and do not end in "fr", "ic",
// "td" or "wt"; with flag, rows with reserve flag 3 are left out) and then the auto
// abilities of "r_btautoablty" (names of two characters or more; with flag, rows with
// reserve flag 0 are left out), in sheet order; then sorts the list: the member's count.
std::int32_t learnAbilitiesFromSheet(std::int32_t member, std::int32_t ignored, std::int32_t flag);
// Teaches the member the abilities the rows of the named loaded sheet list: a row's ability
// is the "sScriptId" of its "r_item" row when set, else the row's name. Unless the ability is
// a learnable one (kinds 15..21 of "r_bt_ability"), an ability item of the row's name is added
// when bag 5 holds none free of the equipped mark. Then the list is sorted. Nothing for an
// unknown member or a sheet not loaded.
void applyMemberTable(std::int32_t member, const FixedName* sheetName);
// Adds the amount to the counter of every member slot in use, stopping at 999,999.
void addMemberCounterAll(std::int32_t amount);
// Asks every member slot in use to be recomputed.
void recalcAllMembers();

// Items. An item's kind is its "r_item" category, with equipment (2) refined by its
// "r_itemwp" weapon kind into garbs (8) and shields (9); kinds 1, 2, 5, 8 and 9 are held one
// entry per piece. The item number is the "r_item" row id mod 1000 (0 without a row).
std::int32_t getItemKind(const FixedName* name);  // 0 for an unknown name
// Kinds 1, 2, 5, 8 and 9: held one entry per piece, never stacked by count.
bool isItemKindStackless(std::int32_t kind);
bool isItemKind5(const FixedName* name);
std::int32_t getItemBagSize(std::int32_t category);
// Including the overflow entries; a category above 9 is reported and gives 0.
std::int32_t getItemBagSizeWithOverflow(std::int32_t category);
// Entries beyond the bag's current size hold items; false outside 0..9 or without the party.
bool hasOverflowItems(std::int32_t category);
std::int32_t getItemHeldCount(const FixedName* name);
// Kinds 3, 4, 7 and above 9: 99 less the count held; kind 6: 1 while none is held; others:
// the empty entries of the kind's bag.
std::int32_t getItemRoom(const FixedName* name);
// Counted kinds only: the pieces of kinds 1, 2, 5, 8 and 9 are refused.
bool addItemToBag(const FixedName* name, std::int32_t count);
// The same into the bag of the category (0..9); categories 1, 2, 5, 8 and 9 are refused.
bool addToItemBag(std::int32_t category, const FixedName* name, std::int32_t count);
// The use counter of the item number (below 64), saturating: the number in the low word and
// the new count in the high word (the number alone past the table, 0 without a row).
std::int32_t countItemUse(const FixedName* name);
std::int32_t addItemCounter16(const FixedName* name, std::int32_t amount);
void addItemKindCounter(const FixedName* name, std::int32_t amount);
void addItemKindCounter2(const FixedName* name, std::int32_t amount);
void markItemObtained(const FixedName* name);
// The play records (the party manager's operations of the same names). Without the manager
// hasNewMark answers 1, countWeaponOrShieldMod -1 and the rest 0 or false.
void uncountItemUse(const FixedName* name);
void countCategoryBuy(const FixedName* name, std::int32_t count);
void countSell(const FixedName* name, std::int32_t count);
std::int32_t countWeaponOrShieldMod(const FixedName* name, std::int32_t count);
void countAbilityMod(const FixedName* name);
void countMaterialUse(const FixedName* name, std::int32_t count);
void markCostumeColor(const FixedName* name);
void setNewMark(const FixedName* name, std::int32_t on);
std::int32_t hasNewMark(const FixedName* name);
bool wasEverObtained(const FixedName* name);
// Received from a shop: the per-kind marks above (an item without a row or a mark counts as
// received, and so does every item without the manager).
bool isItemReceived(const FixedName* name);
void markItemReceived(const FixedName* name);
// The new-item marks of the bags: this game keeps none, so no item is new and clearing a
// kind does nothing.
bool isItemNew(const FixedName* name);
void clearNewItems(std::int32_t kind);
void recordExtinction(std::int32_t species);
void addDefeatedCount(std::int32_t species, std::int32_t count);
void countBossTry(std::int32_t difficulty, std::int32_t battleId);
void countBossDefeat(std::int32_t difficulty, std::int32_t battleId);
void recordBossTime(std::int32_t difficulty, std::int32_t battleId);
std::int32_t getBossScore(std::int32_t difficulty, std::int32_t boss);
void recordTrophyTime(std::int32_t trophy);
void recordUnlockedTrophyTimes();
void recordDlcTimes();
void setDailyBitA(std::int32_t bit, std::int32_t on);
bool testDailyBitA(std::int32_t bit);
void setDailyBitB(std::int32_t bit, std::int32_t on);
bool testDailyBitB(std::int32_t bit);
void countPostItemBuy();
void countDropItemGet();
void countTreasureBox();
void countTreasureBoxGp();
// The equipment manager's first piece of that name; -1 when none.
std::int32_t findEquipmentIdByName(const FixedName* name);
// For a held item whose "r_item" row names a next item or a count: that name and count; false
// when both are empty or none is held.
struct NextItemInfo {
    FixedName name{};
    std::int32_t count = 0;
};
bool getNextItemInfo(const FixedName* name, NextItemInfo* out);
// An accessory's upgrade chain: each "r_itemwp" row's upgrade id names the next accessory, or
// is a number when it begins with a digit. Walks at most five steps from name until an
// accessory the party holds: the start, the held one, its next name, its number and the step
// count + 2. false for another kind, an empty upgrade id or nothing held on the way.
struct HeldUpgradeInfo {
    FixedName start{};
    FixedName found{};
    FixedName next{};
    std::int32_t number = 0;
    std::int32_t steps = 0;
};
bool findHeldUpgrade(const FixedName* name, HeldUpgradeInfo* out);
// The accessory bag's piece of that name becomes the new accessory (the leader recomputed
// when a style wears it); trophy progress 22; the new accessory's counter and the menu's
// upgrade counter (use counter 7, stopping above 10,000) rise, the latter telling trophy
// progress 28 from 30 on. false when the bag holds no such piece.
bool upgradeEquipmentInBag(const FixedName* name, const FixedName* newName);
// The name of the equipment whose id the member keeps in parameter 70 + slot; empty when the
// slot is -1, the member unknown or the id -1.
FixedName* getMemberSlotEquipmentName(std::int32_t member, std::int32_t slot, FixedName* out);
// The name text id of the item's "r_item" row; empty without a row or for a downloadable
// item that is not available.
FixedName* getStyleItemName(FixedName* out, const FixedName* item);
// A script equips a member's slot with the named equipment, adding a piece to its bag when
// none is held. Accessory slots (any but 0) are left alone, with a report, while the
// executable's "accessory_ignore" is "yes"; a weapon switched by force is reported.
void equipFromScript(std::int32_t member, std::int32_t slot, const FixedName* name);
// The zone manager hears of every item that addItem or insertItem hands out.
class ZoneItemHook {
public:
    virtual void onItemAdded(const FixedName& name, std::int32_t count) = 0;

protected:
    ~ZoneItemHook() = default;
};
// hook is borrowed until it is replaced or set to null.
void setZoneManagerHook(ZoneItemHook* hook);
ZoneItemHook* zoneManagerHook();
// The general add. A learnable ability (an "r_bt_ability" row of kind 15..21) is taught to the
// leader; pieces (kinds 1, 2, 5, 8, 9) are added count times one by one (false when one
// fails; flag marks ability items boosted); an empty name adds count to the money; any other
// item goes into its bag, printing "[DB] item over" when the bag overflows. "key_sm_hy" also
// counts towards its trophy. The zone manager's hook hears of every add. An item without an
// "r_item" row, or a count below 1, adds nothing (false).
bool addItem(const FixedName* name, std::int32_t count, std::int32_t flag);
// Puts the item into the empty entry index of the category's bag; false when the entry is
// taken, outside the bag, or the item has no row. On success the item is counted as obtained
// and the hook hears of it.
bool insertItem(std::int32_t category, std::int32_t index, const FixedName* name, std::int32_t count,
                std::int32_t flag);
// A battle hands items back: the empty entry of bag 0..9 takes the name and count (1), else 0;
// an item of kind 0 has one use uncounted.
std::int32_t returnItemsToBag(std::int32_t kind, std::int32_t index, const FixedName* name, std::int32_t count);
// The empty entry of bag 0..9 takes the name and count, counted as obtained (1), else 0; the
// zone manager's hook hears of it in any case.
std::int32_t addItemsCounted(std::int32_t kind, std::int32_t index, const FixedName* name, std::int32_t count,
                             std::int32_t flag);
// Sets a counted entry's count: 0 (refused) for kinds 1, 2, 5, 8 and 9 and outside 0..9, else 1.
std::int32_t setItemCount(std::int32_t kind, std::int32_t index, std::int32_t count);
// One of the four weapon and shield names of the replacement pairs.
bool isSpecialEquipment(const FixedName* name);
// Discards every entry of the category's bag beyond its size, reporting each one by its
// item name (ability items for bag 5, equipment otherwise); the pieces are freed in their
// managers. Then the weapons, shields and abilities of the bag proper that sit at unsaved ids
// (made while the saved ones were full) move to saved ids, their styles and members
// following; one with no saved id free is reported and released, its entry left with count
// 99. The number discarded beyond the bag; 0 outside 0..9.
std::int32_t discardItemOverflow(std::int32_t category);
// The items of bag 0 that the battle menu may use, at most 32 (a 33rd is reported and ends
// the walk); always 1.
std::int32_t collectBattleMenuItems(std::int32_t* count, FixedName out[32]);
// The same entries with their counts.
struct ItemBagEntry;
std::int32_t getBattleItems(std::int32_t* count, ItemBagEntry out[32]);
// Kinds 1, 2, 8 and 9: the bag entries whose piece carries the name; other kinds 0..9: the
// stack count; 0 outside.
std::int32_t countOwned(std::int32_t kind, const FixedName* name);
// Whether count more fit: the empty name, a learnable ability, special equipment and every
// kind but 0, 1, 5 and 9 answer true; those need count empty entries in their bag.
bool canAddItems(const FixedName* name, std::int32_t count);
// Takes count from the item's stack: 0 (nothing removed) for kinds 1, 2, 5, 8 and 9, else 1.
std::int32_t removeItems(const FixedName* name, std::int32_t count);
// The first entry from index first on whose piece (kinds 1, 2, 8, 9) carries the name: its
// equipment id, -1 none.
std::int32_t findOwnedEquipment(const FixedName* name, std::int32_t first);
// The same over the ability bag by item name, skipping items marked equipped: the ability id.
std::int32_t findOwnedAbility(const FixedName* name, std::int32_t first);
// Releases the piece (kinds 1, 2, 8, 9) and takes its entry out of the bag: the bag's removal
// result (the count left, 0 once emptied); 0 for another kind or an unknown id.
std::int32_t discardEquipment(std::int32_t kind, std::int32_t id);
// Unbinds the ability item from every style, releases it and takes it out of the ability bag:
// the removal result as above.
std::int32_t removeAbility(std::int32_t id);
// The battle backup of the bags with the item-use counts (see DatabasePartyManager).
void backupItemBags();
void restoreItemBags();
// Whether the bags have room for what the chest and the chests it links to ("r_treasurebox":
// text word 0 the item, text word 1 the next row, word 2 the count) hold in kinds 0, 1, 5 and
// 9; special equipment needs no room. A walk longer than the sheet has rows is reported as a
// cycle and judged on what it read. 1 without the sheet.
std::int32_t canOpenTreasure(const FixedName* treasure);
// One link of a chest's chain as canOpenTreasure reads it: the item (empty: money) and its
// count (the amount of money).
struct TreasureLink {
    FixedName item{};
    std::int32_t count = 0;
};
// The chain from the row of that name, at most capacity links; a walk longer than the sheet
// has rows is reported as a cycle and ends there. The links read, 0 without the sheet or row.
std::int32_t readTreasureChain(const FixedName* first, TreasureLink* out, std::int32_t capacity);
// The bag of the category (0..9) grows by amount entries, up to its saved size; nothing for
// another category, a non-positive amount or without the party.
void growItemBag(std::int32_t category, std::int32_t amount);

// Script tables of the party manager (setters do nothing while it is locked; out-of-range
// entries read 0 or false; a kind outside 0..16 is reported).
void setTable150Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
std::int32_t getTable150Value(std::int32_t entry, std::int32_t slot);
void setKindBit150(std::int32_t kind, std::int32_t entry, std::int32_t on);
bool testKindBit150(std::int32_t kind, std::int32_t entry);
void setProgressBit150(std::int32_t flag, std::int32_t entry, std::int32_t on);
bool testProgressBit150(std::int32_t entry);
void setTable512Value(std::int32_t entry, std::int32_t slot, std::int32_t value);
std::int32_t getTable512Value(std::int32_t entry, std::int32_t slot);
void setKindBit512(std::int32_t kind, std::int32_t entry, std::int32_t on);
bool testKindBit512(std::int32_t kind, std::int32_t entry);
void setBit512(std::int32_t entry, std::int32_t on);
bool testBit512(std::int32_t entry);
// The byte table (the field quest record's 662 bytes, 0xff until set); outside positions
// read 0 and change nothing.
void setByteTableValue(std::int32_t position, std::int32_t value);
std::int32_t getByteTableValue(std::int32_t position);
// The two key-item counters ("key_sm_hy" raises both; the progress reset clears A only).
std::int32_t getByteFlagA();
std::int32_t getByteFlagB();
// The progress reset a script command runs: the party manager's progress tables (see
// DatabasePartyManager::resetProgressTables), the menu's record highs raised, a "wea_ea08"
// and a "shi_ea08" added and counted, the key items whose row is not permanent removed, the
// menu's quest state and short text cleared, flag 11 of its second flag table cleared, and
// every registered suspend-save listener told that a new cycle begins.
void resetProgressState();

// Row indexes of a name in "r_annalis" (histories) and "r_gatetab" (gates); -1 without the
// sheet or the row.
std::int32_t getHistoryRowIndex(const FixedName* name);
std::int32_t getGateRowIndex(const FixedName* name);

// Event flags by name (false, and nothing set, for a name the flag table does not know).
bool getEventFlag(const FixedName* name);
void setEventFlag(const FixedName* name, std::int32_t on);
// The 288-entry table of 16-bit values; 0 outside.
std::int32_t getPartyTableValue(std::int32_t index);
// Eight bytes per "r_searchitem" row (rows 0..255; others are reported and ignored); row 49
// takes 0 or 1, another value is reported and stored.
void setSearchItemValue(const FixedName* name, std::int32_t index, std::int32_t value);
std::int32_t getSearchItemValue(const FixedName* name, std::int32_t index);
// A bit of the word that the "r_annalis" row (0..4) selects.
void setHistoryBit(const FixedName* name, std::int32_t bit, std::int32_t on);
bool testHistoryBit(const FixedName* name, std::int32_t bit);
// A word the same rows select in one of two banks, chosen by bit 8 of the row's bit word.
void setHistoryValue(const FixedName* name, std::int32_t value);
std::int32_t getHistoryValue(const FixedName* name);
// The gate's bit (rows 0..255; an unknown name reads false; a later row stops the program,
// since the saved section holds 256 gate bits).
bool testGateFlag(const FixedName* name);
// Notice points: the flag of "r_noticept" row r and alternative 0 or 1 is bit r x 2 + the
// alternative (at most 2,047). Alternative -1 stands for the current phase of the history
// whose name is the text of the row's word 0 (one of the first five "r_annalis" rows).
// Unknown names, and a history that is no such row, read false and set nothing.
void setNoticePointFlag(const FixedName* name, std::int32_t on, std::int32_t alternative);
bool testNoticePointFlag(const FixedName* name, std::int32_t alternative);
// Sets or clears bit 0..63 of the mask of the current zone's "r_zonelist" row ("z%04d" of the
// zone number); 1 when stored, 0 when the zone has no row, its row is 32 or more (reported)
// or the bit lies outside.
std::int32_t setZoneBit(std::int32_t bit, std::int32_t on);
// The row of "z%04d" (the zone number) in "r_zonelist"; -1 without the sheet or the row.
std::int32_t zoneListIndexOf(std::int32_t zone);
// Keyed values: the slot holding the key, else the first empty one, takes the value; with 32
// other keys nothing is stored. An absent key reads 0.
void setKeyedValue(std::int32_t key, std::int32_t value);
std::int32_t getKeyedValue(std::int32_t key);
// The content mask; acknowledging sets the mask and its seen copy; seen is false while one
// of bits 1..4 is set in the mask and clear in the seen copy.
std::uint32_t getContentMask();
void setContentMask(std::uint32_t value);
void acknowledgeContentMask(std::uint32_t value);
bool isContentMaskSeen();
// The zone layer's state words; each setter answers the value (without the manager too).
std::int32_t setZoneStateWordA(std::int32_t value);
std::int32_t setZoneStateWordB(std::int32_t value);
std::int32_t getZoneStateWordA();  // -1 without the manager
std::int32_t getZoneStateWordB();
void setZoneAreaName(const FixedName* name);
void setScriptAreaName(const FixedName* name);
void setAreaNameOverrideB(const FixedName* name);
// Two names kept as given and the name a load brings; empty without the manager. The text
// form copies at most 15 characters and a terminator into size bytes (none when size is 0):
// the length written.
void setRawValues(const FixedName* a, const FixedName* b);
void getRawValues(FixedName* a, FixedName* b);
FixedName* getRawName(FixedName* out);
std::int32_t getRawNameText(char* out, std::int32_t size);
// The single word of history bits 0..31 (false and nothing stored outside).
void setHistoryBit(std::int32_t bit, std::int32_t on);
bool testHistoryBit(std::int32_t bit);
std::uint32_t getMemberSlotMask();
void setMemberSlotMask(std::uint32_t mask);
// True when every set bit 1..4 of the mask has its member slot in use.
bool isMemberSlotMaskComplete();
// Two stored words of the party manager for scripts; the setters return the value.
// The party manager's two counters (0, and nothing stored, outside 0..1).
std::int32_t getPartyCounter(std::int32_t index);
void setPartyCounter(std::int32_t index, std::int32_t value);
// Explored map blocks: the party's record of (map number, layer) keeps a bit for each map-info
// box the player walked into, in this visit's set and the committed one. A box is explored
// when either set holds it (false outside 0..1023), a layer when any box of it is; the debug
// reveal switch explores every one.
bool isMapBoxExplored(std::int32_t map, std::int32_t layer, std::int32_t box);
bool isMapLayerExplored(std::int32_t map, std::int32_t layer);
// The map completion table: 32 entries {map id, percentage}. Recording a map id updates its
// entry or takes the first free one (false when all 32 hold other maps); the percentage is
// kept within 0..100. The percentage of a map id, -1 when it has no entry. Kept for the run of
// the program (not in the saved game); any thread.
constexpr std::int32_t kMapCompletionEntries = 32;
bool recordMapCompletion(std::int32_t mapId, std::int32_t percent);
std::int32_t getMapCompletion(std::int32_t mapId);
void clearMapCompletion();
std::int32_t setPartyWordA(std::int32_t value);
std::int32_t getPartyWordA();
std::int32_t setPartyWordB(std::int32_t value);
std::int32_t getPartyWordB();
// A word of the database that outlives a game; fixed answers kept for scripts.
void setDatabaseWord(std::int32_t value);
std::int32_t getDatabaseWord();
std::int32_t isTrue(std::int32_t ignored);
std::int32_t alwaysZero(std::int32_t ignored);
std::int32_t alwaysMinusOne(std::int32_t ignored);
// Clears two of the party manager's records (see DatabasePartyManager).
void clearPartyRecordA();
void clearPartyRecordB();

// The heroine's life values and their on-screen report.
void getLifeValues(float* m, float* s, std::int32_t* word, float* a, float* d);
void setLifeValues(float m, float s, std::int32_t word, float a, float d);
void printLifeReport();

// Party and roster: the current party (none while the current-party index is 1). Members
// are party-member ids; name results go to out and are returned.
std::int32_t getPartyLeader();
FixedName* getPartyLeaderName(FixedName* out);
bool setPartyLeader(std::int32_t member);
FixedName* getPartyPartnerName(FixedName* out);
bool setPartyPartner(std::int32_t member);
std::int32_t getPartyMembers(std::int32_t out[7]);
std::int32_t getPartyMemberNames(FixedName out[7]);
std::int32_t getPartyMemberCount();
std::int32_t getBattleMembers(std::int32_t out[3]);  // -1 past the count
std::int32_t getBattleMemberNames(FixedName out[3]);
std::int32_t getFieldMemberNames(FixedName out[3]);
bool addBattleMember(std::int32_t member);
bool addFieldMember(std::int32_t member);
bool removeFieldMember(std::int32_t member);
bool isBattleMemberName(const FixedName* name);
bool isPartyMemberName(const FixedName* name);
void setPartyName(const FixedName* name);
FixedName* getPartyName(FixedName* out);
// Script commands on the party: kind 3 the held count of the named item, kind 10 stores the
// name as the party's name (1); kind 8 prints the battle list ("[btdebug]" lines); other kinds 0.
std::int32_t partyCommand(std::int32_t kind, std::int32_t, std::int32_t, std::int32_t, const char* text,
                          const FixedName* name);
// Script commands on a member: kind 1 its level; kind 5 sets its points (the counter that
// addMemberCounterAll raises) to the value; kind 8 sets its capped value (0..10,000) and
// kind 9 reads it; kinds 5 and 8 answer what was stored; other kinds and unknown members 0.
std::int32_t memberCommand(std::int32_t kind, std::int32_t member, std::int32_t value, std::int32_t, std::int32_t,
                           std::int32_t, std::int32_t);
void clearPartyFlags();
bool testPartyFlag(std::uint32_t bit);
// Adds up to three members (-1 skipped), each first taken out of the party it is in; how
// many were added.
std::int32_t joinParty(std::int32_t a, std::int32_t b, std::int32_t c);
bool leaveParty(std::int32_t member);
std::int32_t clearCurrentParty();
std::int32_t clearParty0();
void setCurrentParty(std::int32_t index);  // 0 and 1 are stored, others ignored

// Styles of the current party (0..15; slots 0 garb, 1 weapon, 2 shield, 3..7 accessories;
// buttons 0 circle, 1 cross, 2 triangle, 3 square). Without a party, or for a style, slot or
// button outside its range, getters answer -1 (ids, the current style), 0 or an empty name
// and setters change nothing.
void resetAllStyles();
void resetStyle(std::int32_t style);
// The text of a text id, or the literal when no text has that id, as the style's name.
void setStyleName(std::int32_t style, const char* textIdOrText);
// The style's display text; the length written.
std::int32_t getStyleText(std::int32_t style, char* out, std::int32_t size);
// The display text between two bytes of value 5, cut so that marks and terminator fit size.
std::int32_t getStyleTextQuoted(std::int32_t style, char* out, std::int32_t size);
// 1 when the slot holds the equipment; for slot 0 the ability buttons count too.
std::int32_t styleHasEquipment(std::int32_t style, std::int32_t slot, std::int32_t id);
std::int32_t getStyleEquipmentId(std::int32_t style, std::int32_t slot);
FixedName* getStyleEquipmentName(std::int32_t style, std::int32_t slot, FixedName* out);
// The leader is recomputed when the style is worn.
void setStyleEquipment(std::int32_t style, std::int32_t slot, std::int32_t id);
std::int32_t getStyleAbilityId(std::int32_t style, std::int32_t button);
// The ability name of the bound ability item; empty when none is bound.
FixedName* getStyleAbilityName(std::int32_t style, std::int32_t button, FixedName* out);
void setStyleAbility(std::int32_t style, std::int32_t button, std::int32_t id);
// The style's decoration name, then the leader's style applied again.
void setStyleId(std::int32_t style, const FixedName* name);
FixedName* getStyleDecorationName(std::int32_t style, FixedName* out);
// The name text id of the decoration item (getStyleItemName); the by-value form is the party
// lookups'.
FixedName* getStyleName(std::int32_t style, FixedName* out);
// The player's character records a character-set request takes: for each of styles 0-2 whose first
// equipment name is set, its eight equipment names that are set and then the style's name;
// the party leader's character record when none gave any. At most capacity names; their number.
std::int32_t collectStyleCharacterRecords(FixedName* out, std::int32_t capacity);
// The chara spec the field and battle replacement tables put in place of a spec (the worn
// garb's for the leader's), table 0 first; empty when neither replaces it.
FixedName getReplacementCharaSpec(const FixedName& spec);
// The chara spec the field makes the party leader from: the leader's spec as the worn garb
// replaces it; empty without a leader.
FixedName getLeaderFieldCharaSpec();
// The style's byte (its colour choice, which a style table sets from the decoration's kind);
// getStyleByte and getCurrentStyleIndex are the party lookups' (DatabasePartyLookup.h).
void setStyleByte(std::int32_t style, std::int32_t value);
// Wears the style (a style outside 0..15 is ignored); the style in use.
std::int32_t setCurrentStyle(std::int32_t style);
void swapStyles(std::int32_t a, std::int32_t b);
std::int32_t findStyleWithEquipment(std::int32_t id);
std::int32_t findStyleWithAbility(std::int32_t id);
// 1.0 for kind 0 or a style without weapon; else the weapon's factor for the kind (1.0 when
// neither of its two kinds matches).
float getStyleWeaponFactor(std::int32_t style, std::int32_t kind);
// The break factor of a style for break attribute number 1..13: its weapon's factor for
// that kind; 1.0 for number 0 and for style -1 (an attack from no style).
float getStyleBreakFactor(std::int32_t style, std::int32_t number);
// Whether menu bit n has been unlocked: unlock bit A n of the menu record (every bit in the
// database debug mode).
bool isMenuUnlocked(std::int32_t bit);
// The teleport points 0..15: unlocked (the list shows them) and visited (no "new" mark);
// false without the party manager.
bool isTeleportUnlocked(std::int32_t point);
void setTeleportUnlocked(std::int32_t point, bool on);
bool isTeleportVisited(std::int32_t point);
void setTeleportVisited(std::int32_t point, bool on);
// Whether a style lets an action's property span value reach the leader's actor. The style
// records keep no such allowance yet: false, said once.
bool isActionPropAllowed(std::int32_t style);
// The character name of the index-th party member; empty past the count.
FixedName getPartyMemberRecord(std::int32_t index);

// Characters and ability items.
class DatabaseCharaHandle;
// The first character of the old name takes the new one (under the character manager's lock).
void renameChara(const FixedName* oldName, const FixedName* newName);
// Reports every character inside the battle-area object without a battle handle; true when
// one was found.
bool checkCharasInBattleArea(std::int32_t areaObject);
// 0 for -1 or an empty slot; else the item's value of the kind.
std::int32_t getAbilityItemValue(std::int32_t id, std::int32_t kind);
// The item's ability name; empty for -1 or an empty slot.
FixedName* getAbilityItemName(std::int32_t id, FixedName* out);
// The 16-bit mode value of an ability item (0 and 1 ordinary). The items keep no mode yet:
// every item reads 0, said once; -1 or a slot outside the manager reads 0 too.
std::int32_t getAbilityItemMode(std::int32_t id);
// A battle's ability reward: the item of the named item's ability at its level (1 for a
// placeholder) plus levelOffset is added to the ability bag; the new item's id in its text
// form, empty when no item of the ability is found or the bag refuses it.
FixedName* addAbilityItemReward(FixedName* out, const FixedName* itemName, std::int32_t levelOffset,
                                std::int32_t boosted);
void ignoreHandle(const DatabaseCharaHandle* handle);
// The member's character when one was set (setMemberChara), else the first character named
// like the member; the empty handle for an unknown member or when no such character exists.
DatabaseCharaHandle* makeMemberHandle(std::int32_t member, DatabaseCharaHandle* out);

// Battle scenes "btsc%05d" of "r_bt_scene" (resident sheet 9).
class BattleSceneInfo;
// Loads the scene (no repeats) into the caller's record, writes its name and its entry count
// (party placements, enemies and repeats: getTotalCount); 0, or -1 without a row (name
// empty, count 0). The flag takes no part in the load.
std::int32_t findBattleSceneInfo(std::int32_t scene, BattleSceneInfo* out, FixedName* name, std::int32_t flag,
                                 std::int32_t* count);
// "r_bt_scene" when it holds the scene's row and both of its placement sheets (enemy and
// party) are loaded; null otherwise.
ds::Datasheet* findBattleSceneSheet(std::int32_t scene);
// The scene row keeps one forced pop position and a flag word of three bits beside four
// plain flags: which of them these three lookups mean is not settled, so they answer absent
// (false, zero vectors) with one log line each rather than hand out a guessed field.
bool getBattleSceneValue(std::int32_t* out, std::int32_t scene, const FixedName* name, std::int32_t index);
bool getBattleScenePositions(Varn::Kiva::Engine::Math::Vector* first, Varn::Kiva::Engine::Math::Vector* second,
                             std::int32_t scene);
bool isBattleSceneFlagged(std::int32_t scene);

}  // namespace vireo::db
