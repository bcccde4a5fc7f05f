// The menu record combined with the data sheets: the monster book over "r_monsbk" (kill
// counts and the extinction of a species), story monsters over "r_storymonster", and the
// shop versions over "r_shop" with their unlock bits and item lists. Every function answers
// 0, false, -1 or an empty name while the record or the sheet is missing. Main thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstddef>
#include <cstdint>

namespace vireo::db {

constexpr std::int32_t kExtinctNameCount = 4;
constexpr std::int32_t kShopListCapacity = 256;

// The party manager's reactions to the monster book; absent (nothing is told) until the
// party manager installs them.
struct MonsterBookObserver {
    void (*killIncrease)(const FixedName& spec, std::int32_t index, std::int32_t delta) = nullptr;
    void (*extinction)(const FixedName& spec, std::int32_t index) = nullptr;
};
void setMonsterBookObserver(const MonsterBookObserver& observer);

// The chara spec's "r_monsbk" row (the name itself, then with each prefix character before it;
// rows of the retired race 0x4c are skipped); null when absent.
const std::uint8_t* findMonsterBookRow(const FixedName* spec);
// "u9SaveIndex" of the chara spec's row; -1 when absent.
std::int32_t getMonsterIndex(const FixedName* spec);
// The first row whose "u9SaveIndex" is index; null when none.
const std::uint8_t* getMonsterBookRowByIndex(std::int32_t index);
// The chara spec's row, or the row its alias field names.
const std::uint8_t* resolveMonsterBookRow(const FixedName* spec);

// The enemy information's reading of the chara spec's row: its redirect ("sAliasSpec", empty
// without one), its category ("u8Family", 0 without the row) and its class ("u8Rank" 1-3, 0
// for none or another value).
FixedName getMonsterBookAlias(const FixedName* spec);
std::int32_t getMonsterCategory(const FixedName* spec);
std::int32_t getMonsterClass(const FixedName* spec);

std::int32_t getMonsterLevel(const FixedName* spec);
void setMonsterLevel(const FixedName* spec, std::int32_t level);
std::uint64_t getMonsterMask(const FixedName* spec);
void setMonsterMask(const FixedName* spec, std::uint32_t high, std::uint32_t low);
// Everything of the chara spec's entry is known: its mask is all ones (the book's completed
// state); false without a row.
bool isAnalysed(const FixedName* spec);
// A row of the retired race 0x4c (or none) is no book entry.
bool isMonsterBookRowRetired(const std::uint8_t* row);
bool isMonsterSeen(const FixedName* spec);
void setMonsterSeen(const FixedName* spec);
bool isMonsterSecond(const FixedName* spec);
std::int32_t getKillCount(const FixedName* spec);
// Stores min(total, the extinct count) (total alone for a species that never dies out) and
// tells the observer of an increase and, once, of the extinction. 1; 0 without a row.
std::int32_t setKillCount(const FixedName* spec, std::int32_t total);
// 0 without a row, 1 alive, 2 alive while its last survivor lives, 3 extinct: names (when
// given) receive up to four names of the species' rows, count their number.
std::int32_t getExtinctState(const FixedName* spec, FixedName* names, std::int32_t* count);
// The chara spec's own row's extinct count ("u16ExtinctCount"; 0 without the row or when
// the species never dies out) and its last survivor's spec ("sLastOneSpec"; empty without).
std::int32_t getExtinctThreshold(const FixedName* spec);
FixedName getLastOneSpec(const FixedName* spec);
// 0 without a row or extinct count, 1 many left, 2 few left, 3 gone.
std::int32_t getRemainState(const FixedName* spec);
// The species with that save index has an extinct count and its kills have reached it; false
// without the record or a row of that index.
bool isMonsterExtinct(std::int32_t index);
// Rows before the first prefixed name (retired race excluded); and those with a mask.
std::int32_t getMonsterBookRowCount();
std::int32_t getRegisteredMonsterCount();
// A row of "r_monsbk" of that type ("u7NewRace") is met (non-zero record) and not viewed.
bool hasUnviewedMonsterOfType(std::int32_t type);
// Bit "u4Index" of the story monster's row: -1 without the row or outside 0..31.
std::int32_t isStoryMonster(const FixedName* name);
void setStoryMonster(const FixedName* name);

// Shops over "r_shop".
FixedName* getCurrentShopVersion(FixedName* out, const FixedName* base);
FixedName* getPreviousShopVersion(FixedName* out, const FixedName* shop);
bool isShopUnlocked(const FixedName* shop);
void setShopUnlocked(const FixedName* shop, bool on);
// The shop's own bit by its "u8SaveIndex", whether or not it is a version of another shop:
// set once the shop has been visited. A shop without a row reads visited.
bool isShopVisited(const FixedName* shop);
void setShopVisited(const FixedName* shop);
bool shopSells(const FixedName* shop, const FixedName* item);
bool isShopItemNew(const FixedName* shop, const FixedName* item);
FixedName* getShopItemLabel(FixedName* out, const std::uint8_t* shopRow, std::int32_t index);  // 0..31
std::int32_t getShopItemFlag(const std::uint8_t* shopRow, std::int32_t index);                 // 0..31
// Every row name (at most 256) by "u3Category", then name; the count.
std::int32_t listShopsSorted(FixedName* out);
// The shop's "r_shop" row; null when absent.
const std::uint8_t* findShopRow(const FixedName* shop);
// The shop's name text id ("sShopNameStrId"); empty without its row.
FixedName getShopNameTextId(const FixedName* shop);
// The shop's kind ("u3Category") of a row; 0 for null.
std::int32_t getShopKind(const std::uint8_t* shopRow);

// Copies text into out (size bytes) terminated, with a second terminator after the first
// when there is room. The length copied.
std::size_t copyDoubleTerminated(char* out, std::size_t size, const char* text);

}  // namespace vireo::db
