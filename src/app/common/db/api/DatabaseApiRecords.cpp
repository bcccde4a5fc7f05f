// Forwarders of the play records to the party manager; each answers 0 (false) without it.
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/party/DatabasePartyManager.h>

namespace vireo::db {
namespace {
DatabasePartyManager* manager() {
    return DatabasePartyManager::instance();
}
}  // namespace

void uncountItemUse(const FixedName* name) {
    // The name is passed on by reference, so null has to be stopped here; the call then does
    // nothing.
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->uncountItemUse(*name);
}
// The count is handed over as it is, zero and negative values included.
void countCategoryBuy(const FixedName* name, std::int32_t count) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->countCategoryBuy(*name, count);
}
void countSell(const FixedName* name, std::int32_t count) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->countSell(*name, count);
}
// A missing manager or a null name gives -1 here, not 0, so a caller must not take 0 as the sign
// that nothing could be counted.
std::int32_t countWeaponOrShieldMod(const FixedName* name, std::int32_t count) {
    DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr ? m->countWeaponOrShieldMod(*name, count) : -1;
}
void countAbilityMod(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->countAbilityMod(*name);
}
void countMaterialUse(const FixedName* name, std::int32_t count) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->countMaterialUse(*name, count);
}
void markCostumeColor(const FixedName* name) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->markCostumeColor(*name);
}
// Any nonzero value sets the mark: 1, 2 and -1 all become true.
void setNewMark(const FixedName* name, std::int32_t on) {
    if (DatabasePartyManager* m = manager(); m != nullptr && name != nullptr) m->setNewMark(*name, on != 0);
}
std::int32_t hasNewMark(const FixedName* name) {
    const DatabasePartyManager* m = manager();
    // The fallback is 1, so without a manager or a name the item counts as already marked, and
    // isItemReceived answers true as well.
    return m != nullptr && name != nullptr ? m->hasNewMark(*name) : 1;
}
// Received and marked are one stored state: setNewMark with 0 also makes this answer false, and
// markItemReceived makes hasNewMark answer for the same name.
bool isItemReceived(const FixedName* name) { return hasNewMark(name) != 0; }
void markItemReceived(const FixedName* name) { setNewMark(name, 1); }
bool isItemNew(const FixedName*) { return false; }
void clearNewItems(std::int32_t) {}
// Unlike hasNewMark, a missing manager or a null name answers false here, so the two disagree on
// the same bad input.
bool wasEverObtained(const FixedName* name) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && name != nullptr && m->wasEverObtained(*name);
}
void recordExtinction(std::int32_t species) {
    if (DatabasePartyManager* m = manager()) m->recordExtinction(species);
}
void addDefeatedCount(std::int32_t species, std::int32_t count) {
    if (DatabasePartyManager* m = manager()) m->addDefeatedCount(species, count);
}
// Difficulty comes first and battleId second, as in the other boss calls. Both are plain integers,
// so swapped arguments would compile.
void countBossTry(std::int32_t difficulty, std::int32_t battleId) {
    if (DatabasePartyManager* m = manager()) m->countBossTry(difficulty, battleId);
}
void countBossDefeat(std::int32_t difficulty, std::int32_t battleId) {
    if (DatabasePartyManager* m = manager()) m->countBossDefeat(difficulty, battleId);
}
void recordBossTime(std::int32_t difficulty, std::int32_t battleId) {
    if (DatabasePartyManager* m = manager()) m->recordBossTime(difficulty, battleId);
}
std::int32_t getBossScore(std::int32_t difficulty, std::int32_t boss) {
    // Called on the class with no instance, which is why the usual null test is missing.
    return DatabasePartyManager::getBossScore(difficulty, boss);
}
void recordTrophyTime(std::int32_t trophy) {
    if (DatabasePartyManager* m = manager()) m->recordTrophyTime(trophy);
}
void recordUnlockedTrophyTimes() {
    if (DatabasePartyManager* m = manager()) m->recordUnlockedTrophyTimes();
}
void recordDlcTimes() {
    if (DatabasePartyManager* m = manager()) m->recordDlcTimes();
}
// The bit number isn't checked here but goes to the manager unchanged. The A and B bits have
// separate setters and tests, so a bit set through one pair must be read through the same pair.
void setDailyBitA(std::int32_t bit, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setDailyBitA(bit, on != 0);
}
bool testDailyBitA(std::int32_t bit) {
    const DatabasePartyManager* m = manager();
    // A missing manager reads as a clear bit, so false alone doesn't prove that the bit was stored
    // as off.
    return m != nullptr && m->testDailyBitA(bit);
}
void setDailyBitB(std::int32_t bit, std::int32_t on) {
    if (DatabasePartyManager* m = manager()) m->setDailyBitB(bit, on != 0);
}
bool testDailyBitB(std::int32_t bit) {
    const DatabasePartyManager* m = manager();
    return m != nullptr && m->testDailyBitB(bit);
}
void countPostItemBuy() {
    if (DatabasePartyManager* m = manager()) m->countPostItemBuy();
}
void countDropItemGet() {
    if (DatabasePartyManager* m = manager()) m->countDropItemGet();
}
void countTreasureBox() {
    if (DatabasePartyManager* m = manager()) m->countTreasureBox();
}
void countTreasureBoxGp() {
    if (DatabasePartyManager* m = manager()) m->countTreasureBoxGp();
}

}  // namespace vireo::db
