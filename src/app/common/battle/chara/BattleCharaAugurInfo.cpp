/*
 * Decides when a character's enemy information opens and answers queries about it. Battle events
 * such as a hit, a status, a defeat or a part reveal open fixed item numbers, while scans buy
 * closed items in a fixed order from points banked on the record. Opened items live on the record,
 * so they need one to be set; HP, elements and resistances are read from the character found
 * through the owner index on each call. Scan costs are one table shared by every instance.
 */
#include <app/common/battle/chara/BattleCharaAugurInfo.h>
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {
namespace {

constexpr std::uint32_t kRoleProgrammer = 14;

// The level is an index into the scan costs, not a price, so it must stay within 0..6.
struct ScanEntry {
    std::int8_t item;
    std::int8_t level;
};

// Order is purchase order, not item order: 10 and 11 come after 17. If the count exceeded the
// entries listed, the rest would be zero-filled as item 0 at level 0.
constexpr ScanEntry kScanOrder[BattleCharaAugurInfo::kScanOrderCount] = {
    {1, 0},  {2, 0},  {3, 0},  {4, 3},  {5, 3},  {6, 3},  {7, 3},  {12, 4}, {13, 4}, {14, 4}, {15, 4},
    {16, 4}, {17, 4}, {10, 3}, {11, 3}, {18, 2}, {19, 1}, {20, 1}, {21, 1}, {22, 1}, {23, 1}, {24, 1},
    {25, 1}, {27, 1}, {28, 1}, {31, 1}, {32, 1}, {33, 1}, {34, 1}, {35, 1}, {39, 1}, {51, 5}, {52, 5},
    {53, 5}, {54, 5}, {55, 5}, {56, 6}, {57, 6}, {58, 6}, {59, 6}, {60, 6},
};

constexpr std::int32_t kDefaultCosts[BattleCharaAugurInfo::kCostLevelCount] = {0, 2, 5, 10, 20, 40, 60};
// Mutable and shared, so a reload changes the price for all characters at once.
std::int32_t gScanCosts[BattleCharaAugurInfo::kCostLevelCount] = {0, 2, 5, 10, 20, 40, 60};

// The status's information item; 0 for statuses without one.
std::int32_t statusItem(std::int32_t status) { return db::augurStatusCode(status); }

bool partInRange(std::int32_t part, const char* what) {
    if (part >= 0 && part <= 4) return true;
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer, "enemy information %s: part %d outside 0..4",
                     what, part);
    return false;
}

}  // namespace

std::int32_t BattleCharaAugurInfo::getScanCost(std::int32_t level) {
    return level >= 0 && level < kCostLevelCount ? gScanCosts[level] : 0;
}

// Level 0 is never read from the constants, which keeps the leading scan items free.
void BattleCharaAugurInfo::loadScanCosts(const db::BattleConstants& constants) {
    // A constant the sheet lacks keeps its built-in cost: a missing row must not make scans free.
    gScanCosts[0] = kDefaultCosts[0];
    for (std::int32_t level = 1; level < kCostLevelCount; ++level)
        gScanCosts[level] = constants.getAugurOpenPoint(level, kDefaultCosts[level]);
}

void BattleCharaAugurInfo::resetScanCosts() { std::memcpy(gScanCosts, kDefaultCosts, sizeof gScanCosts); }

bool BattleCharaAugurInfo::reveal(std::int32_t item, bool notify) {
    if (record_ == nullptr || record_->isRevealed(item)) return false;
    record_->reveal(item);
    // Asks the record again, so an item it did not accept sends no notice and returns false.
    if (!record_->isRevealed(item)) return false;
    if (notify) battleServices().revealEnemyInfoItem(owner, item);
    return true;
}

void BattleCharaAugurInfo::revealHitElements(const BattleDamageSource& source, std::int32_t hitIndex) {
    const std::uint32_t mask = source.getElementMask(hitIndex);
    // Bit e maps to item 10 + e, so a mask of 0x05 opens items 10 and 12.
    for (std::int32_t e = 0; e < 8; ++e)
        if ((mask >> e & 1u) != 0) reveal(10 + e, true);
}

void BattleCharaAugurInfo::revealStatus(std::int32_t status) {
    const std::int32_t item = statusItem(status);
    if (item != 0) reveal(item, true);
}

void BattleCharaAugurInfo::revealDefeat() {
    reveal(4, true);
    reveal(5, true);
}

void BattleCharaAugurInfo::revealPart(std::int32_t part, std::int32_t partItemNumber) {
    if (!partInRange(part, "part reveal")) return;
    // Part 2 with no item number opens 53, the same item as number 3 gives.
    const std::int32_t item = partItemNumber != 0 ? 50 + partItemNumber : 51 + part;
    if (item < 0 || item >= db::AugurInfo::kItemCount) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRoleProgrammer,
                         "enemy information: part %d item number %d is past the record's items", part,
                         partItemNumber);
        return;
    }
    reveal(item, false);
}

bool BattleCharaAugurInfo::isStatusOpen(std::int32_t status) const {
    const std::int32_t item = statusItem(status);
    // The item 0 test comes first, so such a status reads as open even without a record.
    return item == 0 || isRevealed(item);
}

// At the built-in costs, 3 banked plus 10 new points make 13: items 1 to 3 open free, item 4 costs
// 10, and the 3 left cannot buy item 5, so 3 is banked. Openings here go straight to the record
// without a notice; the caller learns of them only from the result.
bool BattleCharaAugurInfo::addScanPoints(std::int32_t points) {
    if (record_ == nullptr) return false;
    // The record's word 0 keeps the points not yet spent.
    std::int64_t p = std::int64_t(points) + std::int32_t(record_->getWord(0));
    bool opened = false;
    for (const ScanEntry& entry : kScanOrder) {
        if (!record_->isRevealed(entry.item)) {
            const std::int32_t cost = gScanCosts[entry.level];
            // Stopping here instead of moving on to a cheaper item lets points build up for this
            // one across scans.
            if (p < cost) break;
            record_->reveal(entry.item);
            p -= cost;
            opened = true;
            if (p <= 0) break;
        }
        // The free items lead the order and open even with less than the cheapest cost left.
        if (entry.level != 0 && p < gScanCosts[1]) break;
    }
    if (p > INT32_MAX) p = INT32_MAX;
    if (p < INT32_MIN) p = INT32_MIN;
    record_->setWord(0, std::uint32_t(std::int32_t(p)));
    return opened;
}

FixedName BattleCharaAugurInfo::getNameText() const {
    return record_ != nullptr ? record_->getNameText() : FixedName();
}

std::int32_t BattleCharaAugurInfo::getSlot8() const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    return c != nullptr ? c->getDisplayLetterIndex() : 0;
}

std::int32_t BattleCharaAugurInfo::getSlot10() const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    return c != nullptr ? c->getHp() : 0;
}

std::uint32_t BattleCharaAugurInfo::getMaxHp() const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    return c != nullptr ? std::uint32_t(c->getMaxHp()) : 0;
}

bool BattleCharaAugurInfo::hasStatus(std::int32_t status) const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    return c != nullptr && c->statusActive(status);
}

std::int32_t BattleCharaAugurInfo::getStatusValue(std::int32_t element) const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    // The range test must precede the item test: element 8 would otherwise look up item 18, which
    // belongs to the launch reveal.
    if (c == nullptr || element < 0 || element > 7 || !isElementOpen(element)) return 0;
    return c->getElementAffinity(element);
}

std::int32_t BattleCharaAugurInfo::getStatus(std::int32_t element) const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    if (c == nullptr || element < 0 || element > 7 || !isElementOpen(element)) return 100;
    // The rate takes a bit mask where the affinity takes an index: element 3 is passed as 8.
    return c->getElementRate(1u << element);
}

std::int32_t BattleCharaAugurInfo::getResistance(std::int32_t status) const {
    const BattleChara* c = BattleMain::getBattleChara(owner);
    if (c == nullptr) return 0;
    const std::int32_t immunity = c->getStatusResistance(status);
    // Negative immunity counts as none, so -20 gives 100, 30 gives 70 and 130 gives 0. This answer
    // does not depend on what has been revealed.
    if (immunity < 0) return 100;
    return immunity > 100 ? 0 : 100 - immunity;
}

std::uint32_t BattleCharaAugurInfo::getBreakValue(std::int32_t part) const {
    // The part is tested before the record, so a bad part is reported even for a character without
    // one.
    if (!partInRange(part, "part value") || record_ == nullptr) return 0;
    return record_->getBreakValue(part);
}

FixedName BattleCharaAugurInfo::getPartSpec(std::int32_t part) const {
    if (!partInRange(part, "part text") || record_ == nullptr) return FixedName();
    return record_->getPartSpec(part);
}

FixedName BattleCharaAugurInfo::getPartName(std::int32_t part) const {
    if (!partInRange(part, "part name") || record_ == nullptr) return FixedName();
    return record_->getPartName(part);
}

void BattleCharaAugurInfo::getDrop(db::BattleCharaSpecDrop* out, std::int32_t part) const {
    if (!partInRange(part, "part record") || record_ == nullptr) {
        *out = db::BattleCharaSpecDrop{};
        return;
    }
    record_->getDrop(out, part);
}

}  // namespace vireo::battle
