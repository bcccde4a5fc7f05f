// Values other code combines from a character's parameters and its style's auto abilities.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>

namespace vireo::battle {

namespace {

// The battle main object's numbered character queries these values count.
constexpr std::int32_t kQueryNearby = 0;
constexpr std::int32_t kQueryAllies = 12;
constexpr std::int32_t kQueryFoes = 31;

// Only the returned number is used, so no list is passed to be filled. Without a battle the count
// is 0.
std::int32_t queryCount(std::int32_t query, std::int32_t handle) {
    BattleMain* battle = BattleMain::instance();
    return battle != nullptr ? battle->queryCharacters(query, handle, nullptr, 0) : 0;
}

// -1 stands for the style in use now; any other number passes through unchecked.
std::int32_t resolveStyle(std::int32_t style) { return style == -1 ? BattleMain::getCurrentStyleIndex() : style; }

// The walk over the entries of a threshold kind: of the entries whose threshold a is reached by
// n, the highest threshold gives its b; entries at or below the highest so far only raise it.
std::int32_t bestThresholdValue(BattleCharaStyleParam* set, std::int32_t kind, std::int32_t style, std::int32_t n) {
    if (set == nullptr) return 0;
    std::int32_t m = 0, best = 0;
    const std::int32_t count = set->getCombinedListCount(style);
    for (std::int32_t i = 0; i < count; ++i) {
        const ListedAutoAbility* item = set->getCombinedListItem(style, i);
        if (item == nullptr || item->kind() != kind) continue;
        const std::int32_t a = std::int32_t(item->extra), b = std::int32_t(item->extra2);
        if (a > n) continue;
        // Order matters. With n = 3, the entries (1, 10), (2, 20), (3, 5) end at 5, because each
        // higher threshold replaces the value. In the order (1, 10), (3, 5), (2, 20) the last
        // entry raises 5 to 20.
        if (a > m) m = a, best = b;
        else if (b > best) best = b;
    }
    return best;
}

}  // namespace

std::int32_t BattleChara::getParamUnits(std::int32_t row, std::int32_t slot) const {
    return param.getPartValue(row, kLayerValue, slot);
}

// The mask keeps the row within 16 to 23; element 9 would wrap round and read row 17.
std::int32_t BattleChara::getElementResistance(std::int32_t element) const {
    return getParamUnits(16 + (element & 7), 0);
}

// Multiplies the resistances of the elements in the mask as percentages: 50 and 150 give 75. An
// empty mask gives 100, and one element at zero or below makes the whole rate 0. Each step drops
// its fraction.
std::int32_t BattleChara::getElementRate(std::uint32_t mask) const {
    std::int32_t rate = 100;
    for (std::int32_t e = 0; e < 8; ++e) {
        if ((mask >> e & 1u) == 0) continue;
        const std::int32_t q = getElementResistance(e);
        if (q <= 0) return 0;
        rate = std::int32_t(std::int64_t(rate) * q / 100);
    }
    return rate;
}

// Takes the base from the given style and puts it through the same parameter's computation. Rows
// other than 5 and 6 all use the third style value. Without a style set, or with style -1, the
// ordinary parameter is returned.
std::int32_t BattleChara::styleBasedParam(std::int32_t row, std::int32_t style) const {
    if (styleParam == nullptr || style == -1) return getParamUnits(row, 0);
    const std::int32_t base = row == 5   ? styleParam->getStyleParamA(style)
                              : row == 6 ? styleParam->getStyleParamB(style)
                                         : styleParam->getStyleParamC(style);
    return roundHundredths(param.computeValueWithBase(row, BattleCharaParam::toHundredths(base)));
}

std::int32_t BattleChara::getKeepValue() const {
    std::int32_t k;
    // A clip event of type 0 sets this flag along with clipValue, which then stands in for
    // parameter 11 until type 11 clears it.
    if (testFlag(168) != 0) {
        k = clipValue + levelOffset;
        if (isEnemyGroup() && battleServices().isDeathZoneBattle()) k += db::BattleConstants().getDZEnmKeepAdd();
    } else {
        k = getParamUnits(11, 0);
    }
    // Parameter 68 is a float parameter: its hundredths are the value. The break stages that
    // would exempt a broken character come with the break; until then none does.
    const float reduction = param.getRatio(68);
    if (reduction != 0.0f) k -= std::int32_t(reduction);
    // This ability picks one value by how many characters are nearby; the next one adds its value
    // once for each of them.
    if (hasAutoAbility(265, -1)) k += bestThresholdValue(styleParam.get(), 265, resolveStyle(-1), queryCount(kQueryNearby, handle()));
    if (hasAutoAbility(270, -1)) k += queryCount(kQueryNearby, handle()) * getAutoAbilityValue(270, -1);
    if (getBattleState() >= 19 && getBattleState() <= 24) k += damageKeepBonus;
    // Only a parameter 11 of 90 or more lets the result reach 90. With a parameter of 70, a clip
    // value or bonuses that bring k to 100 still return 89. debugCommand's test for 100 therefore
    // depends on the parameter too.
    if (getParamUnits(11, 0) >= 90 || k < 90) return k;
    return 89;
}

// Parameter 44 is a percentage on top of the base: 50 gives a factor of 1.5, and -100 brings the
// velocity to 0.
std::int32_t BattleChara::getRecoveryVelocity() const {
    const BattleMain* battle = BattleMain::instance();
    const float scale = battle != nullptr ? battle->getQvtRecoveryScale() : 1.0f;
    return std::int32_t((float(getParamUnits(44, 0)) * 0.01f + 1.0f) * (float(qvtRecoveryBase) * scale));
}

// The factor getRecoveryVelocity applies, without the base. ignoreBattleScale drops only the
// battle's part; parameter 44 still counts.
float BattleChara::getSpeedFactor(bool ignoreBattleScale) const {
    const BattleMain* battle = BattleMain::instance();
    const float scale = ignoreBattleScale || battle == nullptr ? 1.0f : battle->getQvtRecoveryScale();
    return (float(getParamUnits(44, 0)) * 0.01f + 1.0f) * scale;
}

std::int32_t BattleChara::getAutoAbilityBonus(const db::BattleDamageSourceInfo& source, std::int32_t style) const {
    const std::int32_t s = resolveStyle(style);
    BattleCharaStyleParam* set = styleParam.get();
    if (set == nullptr || !BattleCharaStyleParam::validStyle(s)) return 0;
    // Summed in 64 bits so that large entries can't overflow on the way; the range is cut only at
    // the return.
    std::int64_t sum = 0;
    const std::int32_t hpPercent = getHpPercent();
    const std::int32_t gauge = getQvtUnits(s);
    const std::int32_t spent = styleGauges[s].spentThisAction;
    const std::int32_t gpUnit = db::BattleConstants().getGpUnit();
    // A unit of zero would divide by zero here. Kinds 103 and 104 test it again, since zero steps
    // would otherwise satisfy an "at most" entry.
    const std::int32_t gpSteps = gpUnit != 0 ? db::getGp() / gpUnit : 0;
    const std::int32_t count = set->getCombinedListCount(s);
    for (std::int32_t i = 0; i < count; ++i) {
        const ListedAutoAbility* item = set->getCombinedListItem(s, i);
        if (item == nullptr) continue;
        const std::int32_t a = std::int32_t(item->extra), b = std::int32_t(item->extra2);
        switch (item->kind()) {
            // The kinds come in pairs, at least a and at most a, and both include the limit: at
            // exactly 50 percent, entries of kinds 14 and 30 with a = 50 both count.
            case 14: if (hpPercent >= a) sum += b; break;
            case 30: if (hpPercent <= a) sum += b; break;
            case 18: if (gauge >= a) sum += b; break;
            case 31: if (gauge <= a) sum += b; break;
            // The spent amount is compared in hundredths, so a = 3 means 300. The product is
            // widened first to keep a large a from overflowing.
            case 63: if (spent >= std::int64_t(a) * 100) sum += b; break;
            case 65: if (spent <= std::int64_t(a) * 100) sum += b; break;
            case 103: if (gpUnit != 0 && gpSteps >= a) sum += b; break;
            case 104: if (gpUnit != 0 && gpSteps <= a) sum += b; break;
            default: break;
        }
    }
    // Gives 0 for an ability the style lacks, so the sums below can add it without a test.
    const auto value = [&](std::int32_t kind) { return hasAutoAbility(kind, s) ? getAutoAbilityValue(kind, s) : 0; };
    // An unbound source has type 0 and gets none of the three type bonuses; everything else still
    // applies.
    const std::uint32_t type = source.isBound() ? source.getType() : 0;
    if (type == 1) sum += value(60) + value(62);
    // Kind 62 holds two values: the first counts for type 1, the second for type 2.
    if (type == 2) sum += value(61) + (hasAutoAbility(62, s) ? getAutoAbilityValue2(62, s) : 0);
    if (type == 4) sum += value(43);
    sum += std::int64_t(bonusCount) * value(69);
    if (testFlag(65) != 0) sum += value(99);
    if (testFlag(162) != 0) sum += value(101);
    // Passes the resolved style s, not the argument, which may still be -1.
    if (hasAutoAbility(263, s)) sum += bestThresholdValue(set, 263, s, queryCount(kQueryAllies, handle()));
    sum += std::int64_t(queryCount(kQueryFoes, handle())) * value(268);
    return sum > INT32_MAX ? INT32_MAX : sum < INT32_MIN ? INT32_MIN : std::int32_t(sum);
}

}  // namespace vireo::battle
