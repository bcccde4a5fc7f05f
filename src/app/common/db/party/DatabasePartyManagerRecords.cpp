// The party manager's play records: per-item tables by item number, species, bosses,
// trophy and content times, daily bits, new marks and the four totals. Every counter
// saturates; an index outside its table changes nothing and reads 0.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleResult.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/db/party/DatabasePartyManager.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <app/common/ds/Datasheet.h>
#include <plat/os/Clock.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>

namespace vireo::db {
namespace {

// Counts and time-stamps what the party does. Item records are found by name: itemIndex turns the
// name into a position, and the item's kind, where a method checks it, picks the table. Boss
// records lie under a difficulty and a boss index that scoreRowBossIndex finds from the battle id.
// Times are real seconds from the clock and game seconds from playTicks_, with a real time of 0
// meaning not yet; species, trophies and contents keep their first stamp, while a boss keeps the
// latest game time. Obtained costumes can also set off trophy progress.
constexpr std::int32_t kItemNumberModulo = 1000;
constexpr std::int32_t kSpecies = 128;
constexpr std::int32_t kBosses = 64;
constexpr std::int32_t kDifficulties = 3;
constexpr std::int32_t kTimedEntries = 64;
constexpr std::int32_t kTrophiesForAll = 43;  // entry 0 stands for trophies 1..43
constexpr std::uint32_t kTotalMax = 2147483647u;
constexpr std::int32_t kCostumeTrophyCount = 30;
constexpr std::int32_t kCostumeCountTrophy = 29;
constexpr std::int32_t kCostumeBa04Trophy = 31;

// A negative amount lowers the counter, to 0 at the least; a positive one stops at the largest
// value of T.
template <class T>
void addSaturating(T& counter, std::int64_t amount) {
    const std::int64_t sum = std::int64_t(counter) + amount;
    counter = T(std::clamp<std::int64_t>(sum, 0, std::int64_t(std::numeric_limits<T>::max())));
}

bool inRange(std::int32_t i, std::int32_t size) {
    return i >= 0 && i < size;
}

// Bit 70 is bit 6 of word 2. Neither this nor putBit checks the range, so callers pass only bits
// that inRange or itemIndex has let through.
bool testBit(const std::uint32_t* words, std::int32_t bit) {
    return ((words[bit / 32] >> (bit % 32)) & 1u) != 0;
}

void putBit(std::uint32_t* words, std::int32_t bit, bool on) {
    if (on)
        words[bit / 32] |= 1u << (bit % 32);
    else
        words[bit / 32] &= ~(1u << (bit % 32));
}

std::int32_t kindOf(const FixedName& name) {
    return getItemKind(&name);
}

// The five new-mark sets inside the saved 32 words: costume, weapon, shield, accessory,
// decoration. The first word of the kind's set, or -1 (no marks) for other kinds.
std::int32_t newMarkWord(std::int32_t kind, std::int32_t* bits) {
    // The sets follow one another: 128 bits take 4 words, 256 take 8 and 384 take 12, so the last
    // set fills words 20 to 31. A changed start or size must keep them from overlapping.
    switch (kind) {
        case 8: *bits = 128; return 0;
        case 1: *bits = 128; return 4;
        case 9: *bits = 128; return 8;
        case 2: *bits = 256; return 12;
        case 6: *bits = 384; return 20;
        default: *bits = 0; return -1;
    }
}

}  // namespace

// Gives the sheet id modulo 1000 as the position: id 2045 gives 45, and id 1130 gives 130, which
// is -1 for a table of 128. Ids a multiple of 1000 apart share a position, so it means something
// only together with the right table.
std::int32_t DatabasePartyManager::itemIndex(const FixedName& name, std::int32_t tableSize) {
    if (name.isEmpty() || findResidentRow(kSheetItem, name) == nullptr) return -1;
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetItem);
    const std::int32_t id = sheet != nullptr && sheet->hasBody() ? sheet->findIdByName(name, false) : -1;
    if (id < 0) return -1;
    const std::int32_t index = id % kItemNumberModulo;
    return index < tableSize ? index : -1;
}

std::uint32_t DatabasePartyManager::realTimeNow() const {
    return std::uint32_t(plat::os::unixTimeSeconds());
}

std::uint32_t DatabasePartyManager::gameTimeNow() const {
    // Whole seconds, capped at the 32-bit maximum instead of letting the cast wrap.
    return std::uint32_t(std::min<std::int64_t>(playTicks_ / kPlayTicksPerSecond, 0xFFFFFFFFll));
}

// Item tables ---------------------------------------------------------------------------

std::int32_t DatabasePartyManager::countItemUse(const FixedName& name) {
    // Counts one use and returns a packed word: the item's position in the low 16 bits and its
    // uses, this one included, above them. Position 5 used for the third time gives 5 + 3 x 65536
    // = 196613.
    if (findResidentRow(kSheetItem, name) == nullptr) return 0;
    const std::int32_t index = itemIndex(name, 64);
    if (index < 0) {
        // Still answer the number the caller shows, with no count.
        const std::int32_t number = itemIndex(name, kItemNumberModulo);
        return number < 0 ? 0 : number;
    }
    addSaturating(itemUse_[index], 1);
    // Capping the count at 0x7FFF keeps the sign bit of the result clear; the stored counter is
    // not changed by this cap.
    return index | std::int32_t(std::min<std::uint32_t>(itemUse_[index], 0x7FFF) << 16);
}

// Takes back one use counted by countItemUse and stops at 0, so a call too many does not wrap the
// counter.
void DatabasePartyManager::uncountItemUse(const FixedName& name) {
    const std::int32_t index = itemIndex(name, 64);
    if (index >= 0 && itemUse_[index] != 0) --itemUse_[index];
}

// Buying is counted per kind, not per item. The kind is checked because it serves directly as the
// table position.
void DatabasePartyManager::countCategoryBuy(const FixedName& name, std::int32_t count) {
    if (findResidentRow(kSheetItem, name) == nullptr) return;
    const std::int32_t kind = kindOf(name);
    if (inRange(kind, kItemBagCategories)) addSaturating(itemCategoryCounters_[kind], count);
}

// The kind's total rises for any kind within the bag categories; a sell count per item is kept
// only for kinds 1, 3 and 9.
void DatabasePartyManager::countSell(const FixedName& name, std::int32_t count) {
    if (findResidentRow(kSheetItem, name) == nullptr) return;
    const std::int32_t kind = kindOf(name);
    if (inRange(kind, kItemBagCategories)) addSaturating(itemKindCounters_[kind], count);
    if (kind == 1) {
        if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(weaponSellCounts_[i], count);
    } else if (kind == 3) {
        if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(materialSellCounts_[i], count);
    } else if (kind == 9) {
        if (const std::int32_t i = itemIndex(name, 128); i >= 0) addSaturating(shieldSellCounts_[i], count);
    }
}

// Returns the item's position even if it is of neither kind, in which case nothing was counted. -1
// means an unknown name or a position outside the 128 entries.
std::int32_t DatabasePartyManager::countWeaponOrShieldMod(const FixedName& name, std::int32_t count) {
    const std::int32_t index = itemIndex(name, 128);
    if (index < 0) return -1;
    const std::int32_t kind = kindOf(name);
    if (kind == 1)
        addSaturating(weaponModCounts_[index], count);
    else if (kind == 9)
        addSaturating(shieldModCounts_[index], count);
    return index;
}

void DatabasePartyManager::countAbilityMod(const FixedName& name) {
    if (const std::int32_t i = itemIndex(name, 1280); i >= 0) addSaturating(abilityModCounts_[i], 1);
}

// The kind is not looked at here, so the name has to be one that belongs in this table; the same
// holds for countAbilityMod and markCostumeColor.
void DatabasePartyManager::countMaterialUse(const FixedName& name, std::int32_t count) {
    if (const std::int32_t i = itemIndex(name, 256); i >= 0) addSaturating(materialUseCounts_[i], count);
}

void DatabasePartyManager::markCostumeColor(const FixedName& name) {
    if (const std::int32_t i = itemIndex(name, 128); i >= 0) putBit(costumeColorFlags_, i, true);
}

// Only a costume not yet marked gets past the early return, so obtaining it again tells no trophy
// progress.
void DatabasePartyManager::markCostumeObtained(const FixedName& name) {
    const std::int32_t i = itemIndex(name, 128);
    if (i < 0 || testBit(costumeGetFlags_, i)) return;
    putBit(costumeGetFlags_, i, true);
    std::int32_t owned = 0;
    for (std::uint32_t w : costumeGetFlags_) owned += std::popcount(w);
    // Each pass adds a single bit, so the equality holds at the 30th costume and not for those
    // after it.
    if (owned == kCostumeTrophyCount) tellTrophyProgress(kCostumeCountTrophy);
    if (name == FixedName::fromText("cos_ba04")) tellTrophyProgress(kCostumeBa04Trophy);
}

void DatabasePartyManager::markDecorationObtained(const FixedName& name) {
    if (const std::int32_t i = itemIndex(name, 384); i >= 0) putBit(decorationGetFlags_, i, true);
}

// The position counts from the set's first word: an accessory at 40 lies in word 12 + 1, bit 8.
// Kinds without a set are ignored.
void DatabasePartyManager::setNewMark(const FixedName& name, bool on) {
    if (findResidentRow(kSheetItem, name) == nullptr) return;
    std::int32_t bits = 0;
    const std::int32_t first = newMarkWord(kindOf(name), &bits);
    const std::int32_t i = first >= 0 ? itemIndex(name, bits) : -1;
    if (i >= 0) putBit(newMarks_ + first, i, on);
}

// Whatever has no mark of its own, such as an unknown name, a kind without a set or a position
// outside it, answers 1 and not 0.
std::int32_t DatabasePartyManager::hasNewMark(const FixedName& name) const {
    if (findResidentRow(kSheetItem, name) == nullptr) return 1;
    std::int32_t bits = 0;
    const std::int32_t first = newMarkWord(kindOf(name), &bits);
    const std::int32_t i = first >= 0 ? itemIndex(name, bits) : -1;
    return i < 0 ? 1 : testBit(newMarks_ + first, i) ? 1 : 0;
}

// Kinds 1, 9 and 2 are judged by their counter, kinds 6 and 8 by their bit. The remaining kinds
// give false even if recordObtained has counted them.
bool DatabasePartyManager::wasEverObtained(const FixedName& name) const {
    if (findResidentRow(kSheetItem, name) == nullptr) return false;
    switch (kindOf(name)) {
        case 1: {
            const std::int32_t i = itemIndex(name, 128);
            return i >= 0 && weaponCounters_[i] != 0;
        }
        case 9: {
            const std::int32_t i = itemIndex(name, 128);
            return i >= 0 && shieldCounters_[i] != 0;
        }
        case 2: {
            const std::int32_t i = itemIndex(name, 256);
            return i >= 0 && accessoryCounters_[i] != 0;
        }
        case 6: {
            const std::int32_t i = itemIndex(name, 384);
            return i >= 0 && testBit(decorationGetFlags_, i);
        }
        case 8: {
            const std::int32_t i = itemIndex(name, 128);
            return i >= 0 && testBit(costumeGetFlags_, i);
        }
        default: return false;
    }
}

// Takes the position itself, not a name. Each table is read under its own size, which has to match
// the one its writing method gives to itemIndex; the bit sets answer 1 or 0.
std::uint32_t DatabasePartyManager::getItemRecord(ItemTable table, std::int32_t i) const {
    switch (table) {
        case ItemTable::kItemUse: return inRange(i, 64) ? itemUse_[i] : 0;
        case ItemTable::kItemGet: return inRange(i, 64) ? itemGetCounts_[i] : 0;
        case ItemTable::kWeaponGet: return inRange(i, 128) ? weaponCounters_[i] : 0;
        case ItemTable::kWeaponSell: return inRange(i, 128) ? weaponSellCounts_[i] : 0;
        case ItemTable::kWeaponMod: return inRange(i, 128) ? weaponModCounts_[i] : 0;
        case ItemTable::kShieldGet: return inRange(i, 128) ? shieldCounters_[i] : 0;
        case ItemTable::kShieldSell: return inRange(i, 128) ? shieldSellCounts_[i] : 0;
        case ItemTable::kShieldMod: return inRange(i, 128) ? shieldModCounts_[i] : 0;
        case ItemTable::kAccessoryGet: return inRange(i, 256) ? accessoryCounters_[i] : 0;
        case ItemTable::kAbilityGet: return inRange(i, 1280) ? abilityGetCounts_[i] : 0;
        case ItemTable::kAbilityMod: return inRange(i, 1280) ? abilityModCounts_[i] : 0;
        case ItemTable::kMaterialGet: return inRange(i, 256) ? itemCounters16_[i] : 0;
        case ItemTable::kMaterialUse: return inRange(i, 256) ? materialUseCounts_[i] : 0;
        case ItemTable::kMaterialSell: return inRange(i, 256) ? materialSellCounts_[i] : 0;
        case ItemTable::kCostumeGet: return inRange(i, 128) && testBit(costumeGetFlags_, i) ? 1 : 0;
        case ItemTable::kCostumeColor: return inRange(i, 128) && testBit(costumeColorFlags_, i) ? 1 : 0;
        case ItemTable::kDecorationGet: return inRange(i, 384) && testBit(decorationGetFlags_, i) ? 1 : 0;
        case ItemTable::kCategoryBuy: return inRange(i, kItemBagCategories) ? itemCategoryCounters_[i] : 0;
        case ItemTable::kCategorySell: return inRange(i, kItemBagCategories) ? itemKindCounters_[i] : 0;
    }
    return 0;
}

// Species -------------------------------------------------------------------------------

void DatabasePartyManager::recordExtinction(std::int32_t species) {
    if (!inRange(species, kSpecies)) return;
    // 0 stands for no time yet, so later calls leave the first stamps alone and only raise the
    // count.
    if (extinctRealTimes_[species] == 0) extinctRealTimes_[species] = realTimeNow();
    if (extinctGameTimes_[species] == 0) extinctGameTimes_[species] = gameTimeNow();
    addSaturating(extinctCounts_[species], 1);
}

void DatabasePartyManager::addDefeatedCount(std::int32_t species, std::int32_t count) {
    if (inRange(species, kSpecies)) addSaturating(defeatedCounts_[species], count);
}

// Reads 0 for a species outside the table and also for one not recorded yet; the three getters
// that follow do the same.
std::uint32_t DatabasePartyManager::getExtinctRealTime(std::int32_t s) const {
    return inRange(s, kSpecies) ? extinctRealTimes_[s] : 0;
}
std::uint32_t DatabasePartyManager::getExtinctGameTime(std::int32_t s) const {
    return inRange(s, kSpecies) ? extinctGameTimes_[s] : 0;
}
std::int32_t DatabasePartyManager::getExtinctCount(std::int32_t s) const {
    return inRange(s, kSpecies) ? extinctCounts_[s] : 0;
}
std::int32_t DatabasePartyManager::getDefeatedCount(std::int32_t s) const {
    return inRange(s, kSpecies) ? defeatedCounts_[s] : 0;
}

// Bosses --------------------------------------------------------------------------------

std::int32_t DatabasePartyManager::bossIndexOf(std::int32_t battleId) {
    return scoreRowBossIndex(battleId);
}

std::int32_t DatabasePartyManager::battleIdOf(std::int32_t bossIndex) {
    return scoreRowBattleId(bossIndex);
}

namespace {
// The boss of a battle id under a difficulty 0..2; -1 for anything outside.
std::int32_t bossSlot(std::int32_t difficulty, std::int32_t battleId) {
    // Both positions are checked here because the three recording methods below use them directly
    // in their tables.
    if (!inRange(difficulty, kDifficulties)) return -1;
    const std::int32_t boss = scoreRowBossIndex(battleId);
    return inRange(boss, kBosses) ? boss : -1;
}
}  // namespace

// Takes a battle id, while getBossTryCount takes the boss index that belongs to it; bossIndexOf
// and battleIdOf convert between the two.
void DatabasePartyManager::countBossTry(std::int32_t difficulty, std::int32_t battleId) {
    if (const std::int32_t b = bossSlot(difficulty, battleId); b >= 0) addSaturating(bossTryCounts_[difficulty][b], 1);
}

void DatabasePartyManager::countBossDefeat(std::int32_t difficulty, std::int32_t battleId) {
    if (const std::int32_t b = bossSlot(difficulty, battleId); b >= 0)
        addSaturating(bossDefeatedCounts_[difficulty][b], 1);
}

// Overwrites the time on each call, so the latest one stays, unlike the species and trophy times.
void DatabasePartyManager::recordBossTime(std::int32_t difficulty, std::int32_t battleId) {
    if (const std::int32_t b = bossSlot(difficulty, battleId); b >= 0) bossGameTimes_[difficulty][b] = gameTimeNow();
}

std::int32_t DatabasePartyManager::getBossTryCount(std::int32_t d, std::int32_t b) const {
    return inRange(d, kDifficulties) && inRange(b, kBosses) ? bossTryCounts_[d][b] : 0;
}
std::int32_t DatabasePartyManager::getBossDefeatedCount(std::int32_t d, std::int32_t b) const {
    return inRange(d, kDifficulties) && inRange(b, kBosses) ? bossDefeatedCounts_[d][b] : 0;
}
std::uint32_t DatabasePartyManager::getBossGameTime(std::int32_t d, std::int32_t b) const {
    return inRange(d, kDifficulties) && inRange(b, kBosses) ? bossGameTimes_[d][b] : 0;
}

// Scores are not kept in these tables: the boss index is turned back into its battle id and looked
// up in the battle results. No results manager, a position out of range, a row without a boss and
// a missing score all read 0.
std::int32_t DatabasePartyManager::getBossScore(std::int32_t difficulty, std::int32_t boss) {
    DatabaseBattleResultManager* results = DatabaseBattleResultManager::instance();
    if (results == nullptr || !inRange(difficulty, kDifficulties) || !inRange(boss, kBosses) ||
        !scoreRowHasBoss(boss))
        return 0;
    const BattleScore* score = results->findScore(scoreRowBattleId(boss), difficulty);
    return score != nullptr ? score->value : 0;
}

// Trophies, contents and daily bits ----------------------------------------------------

void DatabasePartyManager::recordTrophyTime(std::int32_t trophy) {
    if (!inRange(trophy, kTimedEntries)) return;
    // Both clocks are read once, so a trophy that completes the set and entry 0 carry the same
    // times.
    const std::uint32_t real = realTimeNow();
    const std::uint32_t game = gameTimeNow();
    // The real time alone decides whether a trophy is stamped, because a game time of 0 is a valid
    // stamp within the first second of play.
    if (trophyRealTimes_[trophy] == 0) {
        trophyRealTimes_[trophy] = real;
        trophyGameTimes_[trophy] = game;
    }
    if (trophyRealTimes_[0] != 0) return;
    // Entry 0 is stamped once each trophy from 1 to 43 has a time, leaving out those isTrophyKnown
    // rejects. One known trophy without a time ends the check.
    for (std::int32_t t = 1; t <= kTrophiesForAll; ++t)
        if (isTrophyKnown(t) && trophyRealTimes_[t] == 0) return;
    trophyRealTimes_[0] = real;
    trophyGameTimes_[0] = game;
}

// Goes through the same method as a single trophy, so stamps already made stay and entry 0 is
// checked along the way.
void DatabasePartyManager::recordUnlockedTrophyTimes() {
    for (std::int32_t t = 0; t < kTimedEntries; ++t)
        if (isTrophyUnlocked(t)) recordTrophyTime(t);
}

void DatabasePartyManager::recordDlcTimes() {
    for (std::int32_t c = 0; c < kTimedEntries; ++c) {
        // A content already stamped is skipped before its presence is asked, so a later call keeps
        // the time it was first found.
        if (dlcRealTimes_[c] != 0 || !isDownloadedContentPresent(c)) continue;
        dlcRealTimes_[c] = realTimeNow();
        dlcGameTimes_[c] = gameTimeNow();
    }
}

std::uint32_t DatabasePartyManager::getTrophyRealTime(std::int32_t t) const {
    return inRange(t, kTimedEntries) ? trophyRealTimes_[t] : 0;
}
std::uint32_t DatabasePartyManager::getTrophyGameTime(std::int32_t t) const {
    return inRange(t, kTimedEntries) ? trophyGameTimes_[t] : 0;
}
std::uint32_t DatabasePartyManager::getDlcRealTime(std::int32_t c) const {
    return inRange(c, kTimedEntries) ? dlcRealTimes_[c] : 0;
}
std::uint32_t DatabasePartyManager::getDlcGameTime(std::int32_t c) const {
    return inRange(c, kTimedEntries) ? dlcGameTimes_[c] : 0;
}

// Each daily set is 64 bits in two words, so bit 40 is bit 8 of the second word. Sets A and B are
// independent of each other.
void DatabasePartyManager::setDailyBitA(std::int32_t bit, bool on) {
    if (inRange(bit, 64)) putBit(dailyBitsA_, bit, on);
}
bool DatabasePartyManager::testDailyBitA(std::int32_t bit) const {
    return inRange(bit, 64) && testBit(dailyBitsA_, bit);
}
void DatabasePartyManager::setDailyBitB(std::int32_t bit, bool on) {
    if (inRange(bit, 64)) putBit(dailyBitsB_, bit, on);
}
bool DatabasePartyManager::testDailyBitB(std::int32_t bit) const {
    return inRange(bit, 64) && testBit(dailyBitsB_, bit);
}

// Totals --------------------------------------------------------------------------------

namespace {
// The totals are unsigned but stop at 2,147,483,647, so they still read as positive through a
// signed 32-bit value.
void countTotal(std::uint32_t& total) {
    if (total < kTotalMax) ++total;
}
}  // namespace

void DatabasePartyManager::countPostItemBuy() { countTotal(postItemBuyCount_); }
void DatabasePartyManager::countDropItemGet() { countTotal(dropItemGetCount_); }
void DatabasePartyManager::countTreasureBox() { countTotal(treasureBoxCount_); }
void DatabasePartyManager::countTreasureBoxGp() { countTotal(treasureBoxGpCount_); }
void DatabasePartyManager::countPlaythrough() { countTotal(playCount_); }

}  // namespace vireo::db
