// Whether a hit breaks off the struck character's action: the crack value against the
// character's keep value, with no roll.
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleDamageSource.h>
#include <app/common/battle/BattleServices.h>
#include <util/lib_sys/DebugOptions.h>

#include <algorithm>

namespace vireo::battle {

namespace {
constexpr std::int32_t kCrackBonusParam = 69;
constexpr std::int32_t kAttackStyleAbility = 183;
constexpr std::int32_t kKeepBonusAbility = 184;
}  // namespace

void BattleChara::checkCrack_(BattleHitResult& result, BattleDamageSource& source,
                              const db::BattleDamageSourceInfo& row, std::int32_t hitNumber) {
    (void)row;
    if (result.has(BattleHitResult::kKilled)) {
        result.resultFlags |= BattleHitResult::kCracked;
        return;
    }
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    std::int32_t c = source.getCrackValue(hitNumber);
    if (attacker != nullptr) c += std::int32_t(attacker->getParamFloat(kCrackBonusParam));
    if (c < 100) {
        if (attacker != nullptr && attacker->hasAutoAbility(kAttackStyleAbility, -1))
            c += attacker->getAutoAbilityValue(kAttackStyleAbility, -1);
        c = std::clamp(c, 0, 99);
    }
    const std::int32_t e = getElementRate(source.getElementMask(hitNumber));
    if (e == 0) {
        result.resultFlags |= BattleHitResult::kZeroElementEffect;
    } else if (e <= battleServices().battleConstant("iElmAttrCrcH", 10)) {
        c >>= 1;
    } else if (e >= battleServices().battleConstant("iElmAttrCrcD", 200)) {
        c <<= 1;
    }
    if (attacker != nullptr &&
        ((attacker->isPlayerGroup() && (debugOptionWord(kDebugBattleWord) & kDebugDeathTouchSwitch) != 0) ||
         (attacker->isEnemyGroup() && (debugOptionWord(kDebugEnemyDeathTouchWord) & kDebugEnemyDeathTouchSwitch) != 0)))
        c = 100;
    std::int32_t r = getKeepValue();
    if (hasAutoAbility(kKeepBonusAbility, -1)) r += getAutoAbilityValue(kKeepBonusAbility, -1);
    if (r < c) {
        const bool hadEffect = result.hasEffect();
        result.resultFlags |= BattleHitResult::kCracked;
        if (hadEffect && testFlag(7) != 0) releaseRegisteredParam();
    }
}

}  // namespace vireo::battle
