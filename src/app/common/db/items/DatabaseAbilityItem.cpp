/*
 * Creates, upgrades, merges, prices and describes ability items, and keeps them in one fixed slot
 * table that can be saved and loaded. An item holds names, a level and rolled numbers, plus
 * pointers to sheet rows that resolveRecords finds by name. Getters read those rows and answer
 * with a neutral value when a row is missing. The manager divides its table by slot range into
 * stock, style, temporary and overflow parts. It also holds the power and cost adjustment shared
 * by placeholder items, so its resolveRecords or resetForNewGame must run before those are read.
 */
#include <app/common/db/items/DatabaseAbilityItem.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/db/items/DatabaseItemRef.h>
#include <app/common/db/resident/DatabaseDatasheetInfoTemplate.h>
#include <app/common/ds/DatasheetSchemas.h>
#include <app/common/ds/DsBytes.h>
#include <util/lib_gf/FormatString.h>
#include <util/lib_gf/ProgramRandom.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

namespace vireo::db {
namespace {
using G = SheetReader<ds::schema::kBtAbiGrowFields, kSheetAbilityGrowth>;
using I = SheetReader<ds::schema::kItemAbiFields, kSheetItemAbility>;
using A = SheetReader<ds::schema::kBtAbilityFields, kSheetBattleAbility>;
// These give the index of a field, so a numbered run is reached by adding an offset to its first
// member. That relies on the run being adjacent and in order in the schema.
#define GI(name) fieldIndex(ds::schema::kBtAbiGrowFields, name)
#define II(name) fieldIndex(ds::schema::kItemAbiFields, name)
#define AI(name) fieldIndex(ds::schema::kBtAbilityFields, name)
constexpr const char* kSource = "src/app/common/db/DatabaseAbilityItem";
constexpr std::uint32_t kRoleProgrammer = 22;
constexpr std::int32_t kBestPowerGlyph = 52;  // an icon of the GUI's second icon set
// Three encoded names of 14 bytes (at 0, 14 and 28), four single bytes at 42 to 45 and a 4-byte
// power at 46 make 50.
constexpr std::int32_t kRecordBytes = 50;
constexpr std::int32_t kStyleNamesAt = kAbilityStockEnd * kRecordBytes;

const FixedName& placeholderItem() {
    return placeholderAbilityItemId;
}
const FixedName& placeholderAbility() {
    return placeholderAbilityName;
}

// Set by createInstance and reset by the destructor. Placeholder getters read it too, and give 0
// while it is null.
DatabaseAbilityItemManager* gManager = nullptr;

// Callers treat this as a percentage draw: a chance passes when the draw is below its threshold.
std::int32_t draw() {
    return Gf::randomIndex(100);
}

// Puts n into the format to form the constant's name: "iAbiSellPrice%d" with 3 asks for
// "iAbiSellPrice3". The buffer holds 31 characters, and a longer name would be cut.
std::int32_t constant(const char* format, std::int32_t n, std::int32_t fallback) {
    char text[32];
    std::snprintf(text, sizeof text, format, n);
    return BattleConstants().getInt(constantName(text), fallback);
}

// Tier-indexed growth fields: tiers 1..5, anything else 0.
std::int32_t tierField(const std::uint8_t* growth, std::size_t first, std::int32_t tier, bool isSigned) {
    // Tier 3 reads the field two places after the first. The null test lets the power helpers
    // below take a missing row and give 0.
    if (growth == nullptr || tier < 1 || tier > 5) return 0;
    return isSigned ? G::i(growth, first + std::size_t(tier - 1))
                    : std::int32_t(G::u(growth, first + std::size_t(tier - 1)));
}
std::int32_t powMin(const std::uint8_t* g, std::int32_t t) {
    return tierField(g, GI("iPowMin1"), t, true);
}
std::int32_t powUnit(const std::uint8_t* g, std::int32_t t) {
    return tierField(g, GI("iPowUnit1"), t, true);
}
std::int32_t powMaxCount(const std::uint8_t* g, std::int32_t t) {
    return tierField(g, GI("u8PowMaxCount1"), t, false);
}
std::int32_t powRate(const std::uint8_t* g, std::int32_t t) {
    return tierField(g, GI("u7PowRate1"), t, false);
}
std::int32_t powLimitCount(const std::uint8_t* g, std::int32_t t) {
    return tierField(g, GI("u8PowLimitCount1"), t, false);
}

// Sheet values and saved powers are outside data: sums are formed wide and kept in range.
std::int32_t saturate(std::int64_t v) {
    return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX));
}

// Starts at the tier's base and adds one unit per passed draw, stopping at the first miss or at
// the limit count. With base 100, unit 5, rate 30 and limit 3, draws of 10, 20 and 50 give 110.
std::int32_t rollPower(const std::uint8_t* g, std::int32_t t) {
    std::int64_t v = powMin(g, t);
    for (std::int32_t k = 0; k < powLimitCount(g, t); ++k) {
        if (draw() >= powRate(g, t)) break;
        v += powUnit(g, t);
    }
    return saturate(v);
}

// Continues from an existing power. The steps already in the value are worked out first and count
// towards the maximum: base 100, unit 5 and value 110 mean two steps taken, so a maximum of 4
// leaves at most two more.
std::int32_t rollPowerFrom(const std::uint8_t* g, std::int32_t value, std::int32_t t) {
    const std::int64_t unit = powUnit(g, t);
    // A zero unit would divide by zero below, and a step of 0 could not change the value.
    if (unit == 0) return value;
    std::int64_t v = value;
    // A value below the base counts as no step taken.
    std::int64_t steps = std::max<std::int64_t>(0, (v - powMin(g, t)) / unit);
    for (bool first = true; steps < powMaxCount(g, t); first = false) {
        // The first draw is scaled by coefficient 1 and later draws by coefficient 2, both in
        // percent. A rate of 40 with a coefficient of 150 gives a threshold of 60; the fallback of
        // 100 leaves the rate as it is.
        const std::int64_t threshold =
            std::int64_t(powRate(g, t)) * constant("iAbiLotCoefPow%d", first ? 1 : 2, 100) / 100;
        if (draw() >= threshold) break;
        v += unit;
        ++steps;
    }
    return saturate(v);
}

// Candidates from the sixteenth down; upgrade walks the conditions above 10.
FixedName rollBonus(const std::uint8_t* g, std::int32_t level, std::int32_t percent, bool upgrade) {
    // Each eligible candidate gets its own draw and the first to pass wins, so a candidate lower
    // in the list is reached only after those above it have missed. An empty name means that none
    // passed.
    if (g == nullptr) return FixedName{};
    for (std::int32_t i = 15; i >= 0; --i) {
        const std::int32_t c = std::int32_t(G::u(g, GI("u5PasvCond1") + std::size_t(i)));
        const std::int32_t rate = std::int32_t(G::u(g, GI("u7PasvRate1") + std::size_t(i)));
        // A normal condition of 3 fits levels 3 and 4 only. An upgrade condition is stored with 10
        // added, so 13 fits level 3 and every level above it.
        const bool eligible =
            upgrade ? c > 10 && level >= c - 10 : c >= 1 && c <= 10 && c <= level && level <= c + 1;
        if (!eligible) continue;
        // percent scales normal candidates only: a rate of 20 at 150 percent gives a threshold of
        // 30. Upgrades use the sheet rate directly.
        const std::int64_t threshold = upgrade ? rate : std::int64_t(percent) * rate / 100;
        if (draw() < threshold) return G::name(g, GI("sPasvAbility1") + std::size_t(i));
    }
    return FixedName{};
}

// Limits the value before narrowing, so that 200 becomes 127 instead of wrapping to a negative
// adjustment.
std::int8_t clampAdjust(std::int32_t v) {
    return std::int8_t(std::clamp(v, -128, 127));
}

// A float sheet value truncated toward zero; 0 when not above 0.
std::int32_t positivePart(float v) {
    // 2147483520 is the largest float below 2 to the 31st; converting a larger one to a 32-bit
    // integer is undefined. A NaN fails the comparison and gives 0.
    return v > 0.0f ? std::int32_t(std::min(v, 2147483520.0f)) : 0;
}

// 0 for a value not above 0, else 1..5 against four ascending borders.
std::int32_t rankOf(std::int32_t value, std::int32_t (BattleConstants::*border)(std::int32_t) const) {
    // The border getter is passed in so that break value and break pressure share this walk. With
    // borders 10, 20, 30 and 40, a value of 25 passes two of them and gets rank 3. A value equal
    // to a border counts as having reached it.
    if (value <= 0) return 0;
    const BattleConstants constants;
    std::int32_t rank = 1;
    while (rank < 5 && value >= (constants.*border)(rank - 1)) ++rank;
    return rank;
}

// Sums the modifiers of kind 40, type 2 of one status effect row.
std::int64_t effectModifierSum(const std::uint8_t* row) {
    // A missing row counts as 0, which lets getEffectTotal pass the linked effect without checking
    // it.
    if (row == nullptr) return 0;
    const StatusEffectRow effect(row);
    std::int64_t sum = 0;
    for (std::int32_t i = 0; i < 2; ++i)
        if (effect.getModifierKind(i) == 40 && effect.getModifierType(i) == 2) sum += effect.getModifierValue(i);
    return sum;
}

// A text from the text resources is used as a format only when its conversions are exactly
// the ones given ('s' or 'd' each, in order; "%%" passes): the texts are data, and a
// conversion that does not match its argument would read the wrong thing.
bool takesExactly(const char* format, const char* conversions) {
    // "%sLV.%d" matches "sd", while "%5d" is refused because the character after the percent sign
    // must be the conversion itself.
    for (const char* p = std::strchr(format, '%'); p != nullptr; p = std::strchr(p, '%')) {
        if (p[1] == '%') {
            p += 2;
            continue;
        }
        // The end of the list is tested first: for a lone percent sign at the end of the text,
        // p[1] is 0 as well and would otherwise match the list's terminator.
        if (*conversions == 0 || p[1] != *conversions) return false;
        ++conversions;
        p += 2;
    }
    return *conversions == 0;
}

// The text of a text id when there is one that is usable as a format with the conversions.
bool formatText(const char* id, const char* conversions, char* out, std::int32_t size) {
    // When this gives false, out may still hold the refused text, so callers must overwrite it
    // before using it as a format.
    return lookUpText(id, out, size) && out[0] != 0 && out[0] != '$' && takesExactly(out, conversions);
}
}  // namespace

// Only a pair whose first number is 1 gives a slot. Both numbers start at 0, so a parse that
// writes nothing also ends as the none id.
AbilityId AbilityId::fromName(const FixedName& name) {
    if (name.isEmpty()) return AbilityId();
    std::uint32_t kind = 0, slot = 0;
    FixedName::parseHexIdPair(name, &kind, &slot);
    return kind == 1 ? fromSlot(std::int32_t(slot)) : AbilityId();
}

// The high 16 bits form the first number of the pair and the low 16 bits the second: 0x00010005 is
// written as the pair 1 and 5, which fromName turns back into slot 5.
FixedName AbilityId::getName() const {
    if (isNone()) return FixedName{};
    return FixedName::formatHexIdPair(std::uint32_t(value_) >> 16 & 0xFFFF, std::uint32_t(value_) & 0xFFFF);
}

// A placeholder answers with a fixed ability name, while abilityName_ keeps its own value and is
// what stored() hands out.
FixedName AbilityItem::getName() const {
    return isPlaceholder() ? placeholderAbility() : abilityName_;
}

FixedName AbilityItem::getBonusName() const {
    return isPlaceholder() ? FixedName{} : bonusName_;
}

// The fields start with the item needed to reach level 2, so level 1 reads offset 0 and level 4
// reads offset 3. Level 0 would index before the run. An empty name tells levelUp that there is no
// further step.
FixedName AbilityItem::getRankupItemName(bool ignore) const {
    if (ignore || level_ == 0 || level_ > 4 || growth_ == nullptr) return FixedName{};
    return G::name(growth_, GI("sRankupItem2") + std::size_t(level_ - 1));
}

std::int32_t AbilityItem::getRankupItemCount(bool ignore) const {
    if (ignore || level_ == 0 || level_ > 4 || growth_ == nullptr) return 0;
    return std::int32_t(G::u(growth_, GI("u7RankupItemCount2") + std::size_t(level_ - 1)));
}

// Assigning a fresh item also drops the row pointers, so resolveRecords is needed before row-based
// getters work again.
void AbilityItem::clear() {
    *this = AbilityItem();
}

// Must run again whenever abilityName_ or placeholder_ changes, since the two together choose the
// key and the pointers are not refreshed elsewhere.
void AbilityItem::resolveRecords() {
    const FixedName& key = isPlaceholder() ? placeholderAbility() : abilityName_;
    growth_ = findResidentRow(kSheetAbilityGrowth, key);
    ability_ = findResidentRow(kSheetBattleAbility, key);
    category_ = growth_ != nullptr ? std::int16_t(G::u(growth_, GI("u2Category"))) : 0;
}

void AbilityItem::makePlaceholder() {
    placeholder_ = 1;
    resolveRecords();
}

// The item is cleared before the checks, so a level of 0 or less or an unknown ability leaves it
// empty. Because of that early clear, abilityName must not refer to a field of this same item.
void AbilityItem::rollNew(const FixedName& abilityName, std::int32_t level, bool boosted) {
    clear();
    const std::uint8_t* growth = findResidentRow(kSheetAbilityGrowth, abilityName);
    if (level <= 0 || growth == nullptr) return;
    power_ = rollPower(growth, level);
    // A boosted roll is judged one level higher and with its own coefficient: at level 2 it
    // considers conditions 2 and 3, where a plain roll considers 1 and 2.
    bonusName_ = boosted ? rollBonus(growth, level + 1, constant("iAbiLotCoefAbi%d", 2, 100), false)
                         : rollBonus(growth, level, 100, false);
    itemName_ = abilityName;
    abilityName_ = abilityName;
    level_ = std::uint8_t(std::min(level, 255));
    // Comes last because the lookup uses the abilityName_ set just above.
    resolveRecords();
}

// Fills the item without any draw. An item with no row of its own, or whose row names no ability,
// is taken to be named after its ability; without a row the level is 1.
void AbilityItem::assignFixed(const FixedName& itemName) {
    clear();
    const std::uint8_t* row = findResidentRow(kSheetItemAbility, itemName);
    const FixedName ability = row != nullptr ? I::name(row, II("sAbilityId")) : FixedName{};
    abilityName_ = ability.isEmpty() ? itemName : ability;
    level_ = std::uint8_t(row != nullptr ? I::u(row, II("u4Lv")) : 1);
    itemName_ = itemName;
    // Must be set before resolveRecords, which picks the row key by it.
    placeholder_ = itemName == placeholderItem() ? 1 : 0;
    resolveRecords();
    if (row != nullptr && I::u(row, II("u1Fixed")) != 0) {
        power_ = I::i(row, II("iPower"));
        bonusName_ = I::name(row, II("sPasvAbility"));
        // The sheet gives a decrease as a positive number, while the item keeps the signed change:
        // 5 is stored as -5.
        costAdjust_ = clampAdjust(-I::i(row, II("i8QvtDec")));
    } else {
        // Reads growth_, so it has to follow resolveRecords.
        power_ = powMin(growth_, level_);
    }
}

// Fixed rows go to assignFixed and are not rolled, whatever boosted says. Other items are rolled
// afresh, so two calls with the same name can give different power and bonus.
void AbilityItem::setFromName(const FixedName& itemName, bool boosted) {
    const std::uint8_t* row = findResidentRow(kSheetItemAbility, itemName);
    if (row != nullptr && I::u(row, II("u1Fixed")) != 0) {
        assignFixed(itemName);
        return;
    }
    const FixedName ability = row != nullptr ? I::name(row, II("sAbilityId")) : FixedName{};
    rollNew(ability.isEmpty() ? itemName : ability, row != nullptr ? std::int32_t(I::u(row, II("u4Lv"))) : 1,
            boosted);
    // rollNew stored the ability's name here, so the real item name replaces it. This also happens
    // when rollNew stopped early, leaving an otherwise cleared item that still has its name.
    itemName_ = itemName;
    placeholder_ = itemName == placeholderItem() ? 1 : 0;
    // rollNew looked the rows up before the placeholder flag was set, so they are found again
    // under the placeholder's ability.
    if (isPlaceholder()) resolveRecords();
}

// Rolls the power anew for the next level, dropping the old one, and keeps the bonus. Paying the
// item and price is left to the caller.
bool AbilityItem::levelUp() {
    // An empty rank-up name also covers a missing growth row, so growth_ can be read without a
    // test from here on.
    if (level_ >= kAbilityMaxLevel || getRankupItemName(false).isEmpty()) return false;
    ++level_;
    power_ = rollPower(growth_, level_);
    // level_ has already been raised, so reaching level 2 reads the first entry of the run.
    const std::int32_t dec = level_ <= 5 ? G::i(growth_, GI("i8RankupQvtDec2") + std::size_t(level_ - 2)) : 0;
    std::int64_t adjust = std::int64_t(costAdjust_) - dec;
    const std::int32_t cost =
        ability_ != nullptr ? A::i(ability_, fieldIndex(ds::schema::kBtAbilityFields, "i17QvtCount")) : 0;
    const std::int32_t least = BattleConstants().getInt(constantName("iQvtSpndModMin"), 0);
    // Keeps the final cost from falling under the least allowed: with cost 100, least 80 and an
    // adjustment of -30, the adjustment becomes -20.
    if (cost + adjust < least) adjust = std::int64_t(least) - cost;
    costAdjust_ = clampAdjust(saturate(adjust));
    // The item name follows the new level where the sheet has a row for it; otherwise the old name
    // stays.
    const FixedName next = findAbilityItemForLevel(abilityName_, level_);
    if (!next.isEmpty()) itemName_ = next;
    return true;
}

// Walks the ability's rows that are not fixed, keeping the highest level so far and stopping at
// the one asked for. With rows of level 1, 2 and 4 in that order, asking for 2 gives the second,
// and asking for 3 gives the level 4 row.
FixedName findAbilityItemForLevel(const FixedName& abilityName, std::int32_t level) {
    FixedName found{};
    const ds::Datasheet* sheet = getResidentDatasheet(kSheetItemAbility);
    if (sheet == nullptr) return found;
    std::int32_t best = -1;
    for (std::int32_t r = 0, n = sheet->getCount(true); r < n; ++r) {
        const std::uint8_t* row = checkedRow(kSheetItemAbility, sheet, sheet->getRecordById(r, true));
        if (row == nullptr || I::u(row, II("u1Fixed")) != 0 || I::name(row, II("sAbilityId")) != abilityName)
            continue;
        const std::int32_t rowLevel = std::int32_t(I::u(row, II("u4Lv")));
        // The comparison also skips equal levels, so the first of several rows with the same level
        // is kept.
        if (rowLevel <= best) continue;
        best = rowLevel;
        FixedName rowName{};
        if (sheet->getRowNameById(&rowName, r, true) >= 0) found = rowName;
        if (rowLevel == level) break;
    }
    return found;
}

// Merges other into this item and leaves other unchanged, so the caller has to remove it. The
// result is true only when the bonus was upgraded, not for gains in power or cost.
bool AbilityItem::compose(const AbilityItem& other) {
    // Cuts in cost are negative, so the smaller number is the better one: -3 and -5 give -5.
    costAdjust_ = std::min(costAdjust_, other.costAdjust_);
    // Starts from the better of the two powers, but steps by this item's own growth row and level.
    power_ = rollPowerFrom(growth_, std::max(power_, other.power_), level_);
    if (!bonusName_.isEmpty()) {
        // Only two equal bonuses can upgrade. With different ones, this item keeps its own.
        if (bonusName_ == other.bonusName_) {
            const FixedName upgraded = rollBonus(growth_, level_, 100, true);
            if (!upgraded.isEmpty()) {
                bonusName_ = upgraded;
                return true;
            }
        }
        return false;
    }
    // An item without a bonus inherits the other's for certain; a draw is made only when neither
    // has one.
    bonusName_ = !other.bonusName_.isEmpty()
                     ? other.bonusName_
                     : rollBonus(growth_, level_, constant("iAbiLotCoefAbi%d", 1, 100), false);
    return false;
}

// Base plus every allowed step: base 100, unit 5 and a maximum of 4 steps give 120.
std::int32_t AbilityItem::getMaxPower() const {
    return saturate(std::int64_t(powMin(growth_, level_)) +
                    std::int64_t(powUnit(growth_, level_)) * powMaxCount(growth_, level_));
}

// Tests for at least the maximum, not equality, because a fixed item takes its power from the item
// sheet and can lie above it.
bool AbilityItem::isMaxPower() const {
    return !isPlaceholder() && power_ >= getMaxPower();
}

void AbilityItem::setMaxPower() {
    power_ = getMaxPower();
}

// Placeholders share one power kept by the manager, so their own power_ is not used here.
std::int32_t AbilityItem::getPower() const {
    if (!isPlaceholder()) return power_;
    return gManager != nullptr ? gManager->getPlaceholderValue() : 0;
}

std::int32_t AbilityItem::getCostAdjust() const {
    if (!isPlaceholder()) return costAdjust_;
    return gManager != nullptr ? gManager->getPlaceholderCostAdjust() : 0;
}

std::int32_t AbilityItem::getQvtCost() const {
    const std::int32_t cost =
        ability_ != nullptr ? A::i(ability_, fieldIndex(ds::schema::kBtAbilityFields, "i17QvtCount")) : 0;
    // A positive cost is not reduced below 0: 3 with an adjustment of -5 gives 0. A cost of 0 or
    // less is returned without the adjustment.
    return cost > 0 ? std::max(0, cost + getCostAdjust()) : cost;  // 17-bit cost, 8-bit adjustment
}

// The bonus percentage applies to the whole price, level amount included: base 100, level amount
// 50 and 200 percent give 300. Level 1 uses the base alone.
std::int32_t AbilityItem::getSellPrice() const {
    if (isPlaceholder() || growth_ == nullptr) return 0;
    std::int64_t price = G::u(growth_, GI("uSellPrice"));
    if (level_ >= 2) price += constant("iAbiSellPrice%d", level_, 0);
    if (!bonusName_.isEmpty())
        price = price * BattleConstants().getInt(constantName("iAbiSellPasv"), 100) / 100;
    return saturate(price);
}

// The added constant belongs to the level being reached, so an item at level 3 adds
// iAbiLvUpPrice4.
std::int32_t AbilityItem::getRankupPrice() const {
    if (growth_ == nullptr) return 0;
    std::int64_t price = G::u(growth_, GI("uRankupPrice"));
    if (level_ >= 2) price += constant("iAbiLvUpPrice%d", level_ + 1, 0);
    return saturate(price);
}

// Here the constant belongs to the current level: level 3 adds iAbiCompPrice3.
std::int32_t AbilityItem::getComposePrice() const {
    if (growth_ == nullptr) return 0;
    std::int64_t price = G::u(growth_, GI("uComposePrice"));
    if (level_ >= 2) price += constant("iAbiCompPrice%d", level_, 0);
    return saturate(price);
}

const std::uint8_t* AbilityItem::damageSourceRow(bool orSecond) const {
    if (ability_ == nullptr) return nullptr;
    const std::uint8_t* row = findResidentRow(kSheetDamageSource, A::name(ability_, AI("sRefDamSrc")));
    if (row == nullptr && orSecond) row = findResidentRow(kSheetDamageSource, A::name(ability_, AI("sSubRefDamSrc")));
    return row;
}

// A count of 0 is read as one hit; otherwise the products below would lose the item's power.
std::int32_t AbilityItem::attackCount() const {
    const std::int32_t n = growth_ != nullptr ? std::int32_t(G::u(growth_, GI("u5AttackCount"))) : 0;
    return n == 0 ? 1 : n;
}

// The item's power counts once per hit and the source's once in all: 3 hits, power 10 and source
// power 50 give 80. Without a source row the result is 0, not the item's own power.
std::int32_t AbilityItem::getCategory0Power() const {
    const std::uint8_t* source = damageSourceRow(false);
    if (source == nullptr) return 0;
    return saturate(std::int64_t(attackCount()) * getPower() + BattleDamageSourceRow(source).getPower());
}

std::int32_t AbilityItem::getCategory1Power() const {
    return getCategory0Power();
}

std::int32_t AbilityItem::getBreakValue() const {
    const std::uint8_t* source = damageSourceRow(false);
    return source != nullptr ? positivePart(BattleDamageSourceRow(source).getBaseBreakValue()) : 0;
}

std::int32_t AbilityItem::getBreakRank() const {
    return rankOf(getBreakValue(), &BattleConstants::getBaseBreakBorder);
}

std::int32_t AbilityItem::getBreakPressure() const {
    const std::uint8_t* source = damageSourceRow(false);
    return source != nullptr ? positivePart(BattleDamageSourceRow(source).getBreakDecValue()) : 0;
}

std::int32_t AbilityItem::getBreakPressureRank() const {
    return rankOf(getBreakPressure(), &BattleConstants::getBreakPresBorder);
}

// The script argument is divided by 60 before the power is added: 630 with power 5 gives 15, the
// remainder being dropped.
std::int32_t AbilityItem::getDuration() const {
    const std::uint8_t* source = damageSourceRow(true);
    if (source == nullptr) return 0;
    return saturate(std::int64_t(BattleDamageSourceRow(source).getScriptArg(0)) / 60 + getPower());
}

// Follows the sub effect one step only; a further effect linked from that one is not counted.
std::int32_t AbilityItem::getEffectTotal() const {
    if (ability_ == nullptr) return 0;
    const std::uint8_t* effect = findResidentRow(kSheetStatusEffect, A::name(ability_, AI("sAutoAblStEff0")));
    if (effect == nullptr) return 0;
    const std::uint8_t* linked = findResidentRow(kSheetStatusEffect, StatusEffectRow(effect).getSubEffect());
    return saturate(effectModifierSum(effect) + effectModifierSum(linked) + getPower());
}

// Gives the total with this item as a percentage of the source's own power: base 200, power 10 and
// 3 hits give 115. A base of 0 gives the neutral 100, which also avoids dividing by zero.
std::int32_t AbilityItem::getPowerPercent() const {
    const std::uint8_t* source = damageSourceRow(false);
    const std::int64_t base = source != nullptr ? BattleDamageSourceRow(source).getPower() : 0;
    if (base == 0) return 100;
    return saturate((std::int64_t(getPower()) * attackCount() + base) * 100 / base);
}

// Kinds that do not suit the item's category give their neutral value: 100 for the percentage of
// kind 10, and 0 for the rest. The cost adjustment applies to every category.
std::int32_t AbilityItem::getValue(std::int32_t kind) const {
    const bool attack = category_ == 0 || category_ == 1;
    switch (kind) {
    case 0: return getCostAdjust();
    case 5: return attack ? getPower() : 0;
    case 6: return category_ == 2 ? getPower() : 0;
    case 7:
    case 8:
    case 9: return category_ == 3 ? getPower() : 0;
    case 10: return attack ? getPowerPercent() : 100;
    default: return 0;
    }
}

// True means that the ability's row exists. The text lookup does not affect the result, and out is
// emptied first so that a failure leaves a valid string.
bool getAbilityDisplayName(const FixedName& abilityName, char* out, std::int32_t size) {
    if (out == nullptr || size <= 0) return false;
    out[0] = 0;
    const std::uint8_t* record = abilityName.isEmpty() ? nullptr : findResidentRow(kSheetBattleAbility, abilityName);
    if (record == nullptr) return false;
    lookUpTextOrId(A::name(record, AI("sStringResId")).c_str(), out, size);
    return true;
}

// Builds the level text first and then sets it beside the name, so that a full item can use other
// wording. If the two-part format is unusable, a single format takes name and level directly.
char* AbilityItem::getDisplayName(char* out, std::int32_t size, std::int32_t flag) const {
    if (out == nullptr || size <= 0) return out;
    const FixedName item = getItemName();
    if (ability_ == nullptr) {
        // The stored name can fill all of its characters without a terminator; the extra zeroed
        // byte supplies one.
        char bounded[FixedName::kSize + 1] = {};
        std::memcpy(bounded, item.chars, FixedName::kSize);
        copyBoundedText(out, size, bounded);
        return out;
    }
    const std::int32_t level = isPlaceholder() ? 1 : level_;
    char nameText[64];
    lookUpTextOrId(A::name(ability_, AI("sStringResId")).c_str(), nameText, sizeof nameText);
    char format[64];
    if (formatText("$f_ite_txt_09", "ss", format, sizeof format)) {
        const bool full = isMaxPower();
        char levelFormat[64];
        char levelText[64];
        if (!formatText(full && level > 4 ? "$f_ite_txt_11" : "$f_ite_txt_10", "d", levelFormat, sizeof levelFormat))
            std::strcpy(levelFormat, "%d");
        formatString(levelText, sizeof levelText, levelFormat, level);
        formatString(out, std::uint32_t(size), format, nameText, levelText);
        // At its best power below level 5 the name carries the GUI's icon 52 (flag 0 asks).
        char glyph[4];
        // The glyph buffer holds at most three bytes and a terminator, so adding 4 to the length
        // proves that strcat stays inside out.
        if (full && level < 5 && flag == 0 && buildGlyph(glyph, kBestPowerGlyph) &&
            std::strlen(out) + 4 <= std::size_t(size))
            std::strcat(out, glyph);
        return out;
    }
    // With the built-in format, the name "Guard" at level 3 reads "GuardLV.3".
    if (!formatText("$f_ite_txt_08", "sd", format, sizeof format)) std::strcpy(format, "%sLV.%d");
    formatString(out, std::uint32_t(size), format, nameText, level);
    return out;
}

char* AbilityItem::getInfoText(char* out, std::int32_t size) const {
    if (out == nullptr || size <= 0) return out;
    if (ability_ == nullptr)
        out[0] = 0;
    else
        lookUpTextOrId(A::name(ability_, AI("sInfoStResId")).c_str(), out, size);
    return out;
}

// Leaves out the row pointers, category and placeholder flag, which are worked out again from the
// names after loading.
AbilityItem::Stored AbilityItem::stored() const {
    return {itemName_, abilityName_, bonusName_, flags_, level_, costAdjust_, spare_, power_};
}

// Does not look up rows; resolveRecords must follow, as readSavedForm does once all slots are
// filled. The level is taken as given, and a tier above 5 reads as 0 in the growth helpers.
void AbilityItem::restore(const Stored& s) {
    clear();
    itemName_ = s.itemName;
    abilityName_ = s.abilityName;
    bonusName_ = s.bonusName;
    flags_ = s.flags;
    level_ = s.level;
    costAdjust_ = s.costAdjust;
    spare_ = s.spare;
    power_ = s.power;
    placeholder_ = itemName_ == placeholderItem() ? 1 : 0;
}

DatabaseAbilityItemManager::~DatabaseAbilityItemManager() {
    if (gManager == this) gManager = nullptr;
}

void DatabaseAbilityItemManager::createInstance() {
    // Repeated calls keep the existing manager. If memory runs out the pointer stays null, so
    // users of instance() have to check it.
    if (gManager == nullptr) gManager = new (std::nothrow) DatabaseAbilityItemManager();
}

DatabaseAbilityItemManager* DatabaseAbilityItemManager::instance() {
    return gManager;
}

void DatabaseAbilityItemManager::destroyInstance() {
    delete gManager;
    gManager = nullptr;
}

AbilityItem* DatabaseAbilityItemManager::getItem(AbilityId id) {
    const std::int32_t s = id.slot();
    return s >= 0 && s < kAbilitySlotCount ? &slots_[s] : nullptr;
}

void DatabaseAbilityItemManager::readPlaceholderRow() {
    const std::uint8_t* row = findResidentRow(kSheetItemAbility, placeholderItem());
    placeholderValue_ = row != nullptr ? I::i(row, II("iPower")) : 0;
    placeholderCostAdjust_ = row != nullptr ? -I::i(row, II("i8QvtDec")) : 0;
}

void DatabaseAbilityItemManager::resetForNewGame() {
    for (std::int32_t s = 0; s < kAbilityTemporaryEnd; ++s) slots_[s].clear();
    readPlaceholderRow();
}

// Needed after restore, which leaves items without rows. Repeating it does no harm, as it draws
// nothing and keeps rolled values.
void DatabaseAbilityItemManager::resolveRecords() {
    readPlaceholderRow();
    for (AbilityItem& item : slots_) item.resolveRecords();
}

// The end is exclusive, and -1 means that the range is full.
std::int32_t DatabaseAbilityItemManager::firstEmpty(std::int32_t begin, std::int32_t end) const {
    for (std::int32_t s = begin; s < end; ++s)
        if (slots_[s].isEmpty()) return s;
    return -1;
}

// Tries the stock first and then the overflow slots, passing over style and temporary ones. When
// both are full, no slot changes and the id is none.
AbilityId DatabaseAbilityItemManager::addAbilityItem(AbilityId* out, const FixedName& itemName,
                                                     bool boosted) {
    std::int32_t s = firstEmpty(0, kAbilityStockEnd);
    if (s < 0) s = firstEmpty(kAbilityTemporaryEnd, kAbilitySlotCount);
    const AbilityId id = s >= 0 ? AbilityId::fromSlot(s) : AbilityId();
    if (s >= 0) slots_[s].setFromName(itemName, boosted);
    if (out != nullptr) *out = id;
    return id;
}

AbilityId DatabaseAbilityItemManager::addTemporaryAbilityItem(AbilityId* out, const FixedName& itemName) {
    const std::int32_t s = firstEmpty(kAbilityStyleEnd, kAbilityTemporaryEnd);
    const AbilityId id = s >= 0 ? AbilityId::fromSlot(s) : AbilityId();
    if (s >= 0) slots_[s].setFromName(itemName, false);
    if (out != nullptr) *out = id;
    return id;
}

// Moves the item as it is, with its rolled power and bonus. The source is cleared only once a free
// stock slot is found, so a full stock leaves the item where it was.
AbilityId DatabaseAbilityItemManager::storeAbilityItem(AbilityId* out, AbilityId id) {
    AbilityItem* source = getItem(id);
    const std::int32_t s = source != nullptr ? firstEmpty(0, kAbilityStockEnd) : -1;
    const AbilityId stored = s >= 0 ? AbilityId::fromSlot(s) : AbilityId();
    if (s >= 0) {
        slots_[s] = *source;
        source->clear();
    }
    if (out != nullptr) *out = stored;
    return stored;
}

AbilityId DatabaseAbilityItemManager::setStyleAbilityItem(AbilityId* out, std::int32_t style,
                                                          std::int32_t button, const FixedName& itemName) {
    AbilityId id;
    if (style >= 0 && style < 16 && button >= 0 && button < 4) {
        // Each style owns four slots in a row: style 2, button 3 is the slot 11 places after the
        // end of the stock.
        id = AbilityId::fromSlot(kAbilityStockEnd + style * 4 + button);
        slots_[id.slot()].setFromName(itemName, false);
    } else {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "style %d button %d outside the style slots", style, button);
    }
    if (out != nullptr) *out = id;
    return id;
}

// Only the item name passes to the style slot; the item is made again there, so one that is not
// fixed gets a new power and bonus. Bad arguments leave the source untouched.
AbilityId DatabaseAbilityItemManager::equipAbilityItem(AbilityId* out, AbilityId source, std::int32_t style,
                                                       std::int32_t button) {
    AbilityItem* from = getItem(source);
    AbilityId id;
    if (from != nullptr && style >= 0 && style < 16 && button >= 0 && button < 4) {
        id = AbilityId::fromSlot(kAbilityStockEnd + style * 4 + button);
        // The name is copied before the clear, which would otherwise erase it. The target may even
        // be the source's own slot.
        const FixedName name = from->getItemName();
        from->clear();
        slots_[id.slot()].setFromName(name, false);
    }
    if (out != nullptr) *out = id;
    return id;
}

// Exchanges names and remakes both items, so those that are not fixed are rolled again. Both names
// are copied first because the first write replaces one of them. An empty side clears the other.
void DatabaseAbilityItemManager::swapAbilityItems(AbilityId a, AbilityId b) {
    AbilityItem* first = getItem(a);
    AbilityItem* second = getItem(b);
    if (first == nullptr || second == nullptr || first == second) return;
    const FixedName firstName = first->getItemName();
    const FixedName secondName = second->getItemName();
    if (secondName.isEmpty())
        first->clear();
    else
        first->setFromName(secondName, false);
    if (firstName.isEmpty())
        second->clear();
    else
        second->setFromName(firstName, false);
}

bool DatabaseAbilityItemManager::clearAbilityItem(AbilityId id) {
    AbilityItem* item = getItem(id);
    if (item == nullptr) return false;
    item->clear();
    return true;
}

bool DatabaseAbilityItemManager::isStyleSlot(AbilityId id) {
    return !id.isNone() && id.slot() >= kAbilityStockEnd && id.slot() < kAbilityStyleEnd;
}

bool DatabaseAbilityItemManager::isOverflowSlot(AbilityId id) {
    return !id.isNone() && id.slot() >= kAbilityTemporaryEnd;
}

// Gives -1 and writes nothing when the buffer is missing or too small. The layout must stay in
// step with readSavedForm, offset by offset.
std::int32_t DatabaseAbilityItemManager::writeSavedForm(std::uint8_t* out, std::int32_t capacity) const {
    if (out == nullptr || capacity < kAbilitySectionSize) return -1;
    std::uint8_t* p = out;
    for (std::int32_t s = 0; s < kAbilityStockEnd; ++s, p += kRecordBytes) {
        const AbilityItem::Stored r = slots_[s].stored();
        FixedName::encodeForSave(r.itemName, p);
        FixedName::encodeForSave(r.abilityName, p + 14);
        FixedName::encodeForSave(r.bonusName, p + 28);
        p[42] = r.flags;
        p[43] = r.level;
        p[44] = std::uint8_t(r.costAdjust);
        // Stored as the raw byte, so -5 becomes 251; the reader's cast to a signed byte brings it
        // back.
        p[45] = r.spare;
        ds::writeBe32(p + 46, std::uint32_t(r.power));
    }
    // Style slots keep only their item name and are made again on loading. Temporary and overflow
    // slots are not written.
    for (std::int32_t s = kAbilityStockEnd; s < kAbilityStyleEnd; ++s, p += FixedName::kSaveSize)
        FixedName::encodeForSave(slots_[s].getItemName(), p);
    return kAbilitySectionSize;
}

// The size is checked before any slot is touched, so a section that is too short leaves the table
// as it was.
bool DatabaseAbilityItemManager::readSavedForm(const std::uint8_t* in, std::int32_t size,
                                               std::uint32_t revision) {
    if (in == nullptr || size < kAbilitySectionSize) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleProgrammer,
                         "DbAbiMan: %d bytes, %d expected; not read", size, kAbilitySectionSize);
        return false;
    }
    const std::uint8_t* p = in;
    for (std::int32_t s = 0; s < kAbilityStockEnd; ++s, p += kRecordBytes) {
        const FixedName name = FixedName::decodeForSave(p);
        // Revision 0 uses the same 50-byte stride, but since its items are made from the name,
        // their power and bonus are rolled again unless the row is fixed.
        if (revision == 0) {
            // The older record: only the name is used; the item is made afresh.
            if (name.isEmpty())
                slots_[s].clear();
            else
                slots_[s].setFromName(name, false);
            continue;
        }
        AbilityItem::Stored r{name,
                              FixedName::decodeForSave(p + 14),
                              FixedName::decodeForSave(p + 28),
                              p[42],
                              p[43],
                              std::int8_t(p[44]),
                              p[45],
                              std::int32_t(ds::readBe32(p + 46))};
        slots_[s].restore(r);
    }
    p = in + kStyleNamesAt;
    for (std::int32_t s = kAbilityStockEnd; s < kAbilityStyleEnd; ++s, p += FixedName::kSaveSize) {
        const FixedName name = FixedName::decodeForSave(p);
        if (name.isEmpty())
            slots_[s].clear();
        else
            slots_[s].setFromName(name, false);
    }
    // Has to come last: restored items have no rows yet, and placeholders need the manager's
    // shared values.
    resolveRecords();
    return true;
}

void DatabaseAbilityItemManager::serialize() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kAbilitySectionSize));
    write(bytes.data(), writeSavedForm(bytes.data(), kAbilitySectionSize));
}

void DatabaseAbilityItemManager::deserialize() {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(kAbilitySectionSize));
    // Limits the read to what is left in the section, and to 0 if the position is already past its
    // end. A shorter amount is then refused by readSavedForm.
    const std::int32_t size = std::max(0, std::min(kAbilitySectionSize, getCapacity() - getReadPos()));
    if (size > 0) read(bytes.data(), size);
    readSavedForm(bytes.data(), size, getLoadedRevision());
}

}  // namespace vireo::db
