// What a style change carries across and the start statuses a style's auto abilities grant.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleCharaParam.h>
#include <app/common/battle/BattleTime.h>

#include <algorithm>

namespace vireo::battle {

namespace {

// Auto-ability kind, the extra-flag bit that marks it granted, the status it grants.
struct StartStatusRow {
    std::int32_t kind;
    std::int32_t bit;
    std::int32_t status;
};
constexpr StartStatusRow kStartStatuses[] = {{83, 0, 10}, {84, 1, 11},  {85, 2, 12},  {86, 3, 1},   {87, 4, 2},
                                             {88, 5, 3},  {166, 6, 4},  {167, 7, 5},  {168, 8, 6},  {170, 9, 8},
                                             {93, 10, 19}, {156, 12, 36}, {181, 13, 37}, {182, 14, 27}};
constexpr std::int32_t kFourStatusKind = 94;
// One bit covers all four statuses, so they are granted together or not at all.
constexpr std::int32_t kFourStatusBit = 11;
constexpr std::int32_t kFourStatuses[] = {10, 11, 12, 19};
constexpr std::int32_t kHpCostKind = 68;
constexpr std::int32_t kHeldStatus = 27;
constexpr std::int32_t kHeldStatusAbility = 182;
constexpr std::int32_t kQueueCapacityCap = 16;

std::int32_t saturate64(std::int64_t v) { return std::int32_t(std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX)); }

}  // namespace

// Reads the ratio fields, which must be filled beforehand, and applies them to the new maxima.
// maxQvt has to be set before qvt and the overheat amount, which derive from it.
void BattleChara::carryStyleRatios(std::int32_t maxQvtPoints) {
    // One place per 10 points, at most 16: 125 points give 12, 200 give 16.
    abilityQueue.setCapacity(std::min(kQueueCapacityCap, maxQvtPoints / 10));
    abilityQueue.setQvtLimit(maxQvtPoints);
    maxQvt = saturate64(std::int64_t(maxQvtPoints) * 100);
    // The ratios divide in 64 bits; a ratio without a maximum gives full hit points and no Qvt.
    std::int32_t h = 1;
    // With flags 83 and 84 both set the ratio is skipped and h stays 1.
    if (testFlag(83) == 0 || testFlag(84) == 0) {
        if (ratioMaxHp <= 0) {
            h = maxHp;
        } else {
            const std::int64_t num = std::int64_t(maxHp) * ratioHp;
            // Rounds halves up without floats: 333 of 1000 carried to a maximum of 1500 is 499.5
            // and becomes 500.
            h = saturate64((2 * num + ratioMaxHp) / (2 * std::int64_t(ratioMaxHp)));
            // A living character must not reach 0 through rounding.
            if (ratioHp > 0 && h < 1) h = 1;
        }
    }
    setHp(h, true, false);
    qvt = ratioMaxQvt <= 0 ? 0 : saturate64(std::int64_t(maxQvt) * ratioQvt / ratioMaxQvt);
    if (overheatRatio != 0.0f) overheatAmount = std::int32_t(float(maxQvt) * overheatRatio);
}

void BattleChara::applyStartStatuses() {
    if (styleParam) {
        BattleCharaStyleParam& sp = *styleParam;
        const std::int32_t s = BattleMain::getCurrentStyleIndex();
        const std::int32_t now = battleTimeNow();
        // Adds the style's and the shared table's value, each paid once and then marked by its
        // bit. Values of 30 and 10 give 40000 on the first call and 0 on the next.
        auto grant = [&](std::int32_t kind, std::int32_t bit) {
            std::int32_t d = 0;
            if (!BattleCharaStyleParam::validStyle(s)) return 0;
            StyleAutoAbilityTable& own = sp.styleTable[s];
            if (!own.testExtraFlag(bit)) {
                d = sp.getStyleValue(kind, 0, s) * 1000;
                own.setExtraFlag(bit, true);
            }
            if (!sp.sharedTable.testExtraFlag(bit)) {
                d += sp.getSharedValue(kind, 0) * 1000;
                sp.sharedTable.setExtraFlag(bit, true);
            }
            return d;
        };
        for (const StartStatusRow& row : kStartStatuses) {
            if (!sp.hasKind(row.kind, s)) continue;
            const std::int32_t d = grant(row.kind, row.bit);
            if (d != 0) applyStatusByIndex(nullptr, row.status, d, now, -1, FixedName{}, 1, false);
        }
        if (sp.hasKind(kFourStatusKind, s)) {
            const std::int32_t d = grant(kFourStatusKind, kFourStatusBit);
            if (d != 0)
                for (std::int32_t status : kFourStatuses)
                    applyStatusByIndex(nullptr, status, d, now, -1, FixedName{}, 0, false);
        }
        const std::int32_t items = sp.getCombinedListCount(s);
        for (std::int32_t i = 0; i < items; ++i) {
            ListedAutoAbility* item = sp.getCombinedListItem(s, i);
            if (item == nullptr || item->kind() != kHpCostKind || item->used()) continue;
            // A percentage of maxHp, rounded to nearest: 3 percent of 4550 is 136.5 and costs 137.
            std::int32_t c = saturate64((std::int64_t(maxHp) * std::int32_t(item->extra) + 50) / 100);
            // The cost leaves 1 hit point: with 100 left, at most 99 are taken.
            if (c >= hp) c = hp - 1;
            changeHp(-c, false);
            applyListedStatuses(*item);
            // The mark stops a later call from charging the same item again.
            item->word |= ListedAutoAbility::kUsed;
        }
    }
    runHpThresholdAutoAbilities();
    if (hasAutoAbility(kHeldStatusAbility, -1) && getAutoAbilityValue2(kHeldStatusAbility, -1) != 0) {
        applyStatusByIndex(nullptr, kHeldStatus, getAutoAbilityValue(kHeldStatusAbility, -1) * 1000, battleTimeNow(),
                           -1, FixedName{}, 11, true);
        // Leaves before heldStatus27Time is cleared, so the held time is kept while the ability
        // supplies the status.
        return;
    }
    // Below 100 the held time is resumed as a status; from 100 on, the status and its endurance
    // are removed instead.
    const std::int32_t resistance = getParamUnits(resistanceParamOfKind(kHeldStatus), 0);
    if (resistance < 100) {
        if (heldStatus27Time > 0)
            applyStatusByIndex(nullptr, kHeldStatus, heldStatus27Time, battleTimeNow(), -1, FixedName{}, 0, false);
    } else {
        param.removeStatusOfKind(kHeldStatus, 0);
        param.removeEnduranceOfKind(kHeldStatus);
    }
    // Used up on both paths, so the next call can't apply the same time twice.
    heldStatus27Time = 0;
}

}  // namespace vireo::battle
