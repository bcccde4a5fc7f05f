// Evade and counter of an accepted hit: the outright evade, the evade and counter rolls with
// their reaction abilities, the spec script's say, and the leader's Qvt for an avoided hit.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_sys/DebugLog.h>

#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::uint32_t kRolePlanner = 19;
constexpr std::int32_t kEventEvade = 15;

// A whole-percent chance drawn over 0..100 inclusive.
bool rollChance(std::int32_t chance) {
    // A chance of 100 or more succeeds and one of 0 or less fails, both without a draw. At 50, the
    // values 0 to 49 out of 101 succeed.
    if (chance >= 100) return true;
    return chance > 0 && battleServices().randomIndex(101) < chance;
}

}  // namespace

// No dice are rolled here: a dodgeable row and a nonzero parameter 15 are enough.
bool BattleChara::checkAutoEvade_(const BattleDamageSource& source, const db::BattleDamageSourceInfo& row) const {
    (void)source;
    return row.isBound() && row.isAbleDg() && getParamUnits(15, 0) != 0;
}

// Evade and counter share these steps with different columns. The row must allow the reaction, its
// flag must be set and the roll must succeed. Without style parameters the success stands and
// reaction is left untouched. Otherwise the strongest reaction ability must exist, or the success
// is withdrawn and reported.
bool BattleChara::tryReaction_(FixedName& reaction, const db::BattleDamageSourceInfo& row, bool counter) {
    const bool able = row.isBound() && (counter ? row.isAbleCt() : row.isAbleDg());
    if (!able || testFlag(counter ? 26 : 25) == 0) return false;
    if (!rollChance(getParamUnits(counter ? 12 : 9, 0))) return false;
    if (styleParam == nullptr) return true;
    reaction = styleParam->getStrongestText(counter ? 23 : 22, BattleMain::getCurrentStyleIndex());
    db::BattleAbilityInfo ability;
    if (!reaction.isEmpty() && ability.assign(reaction)) return true;
    // The extra byte keeps the text terminated when the name fills all 16 characters.
    char text[17] = {};
    std::memcpy(text, reaction.chars, 16);
    if (counter) {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "カウンターに成功しましたが、リアクションアビリティ<%s>が見つかりません", text);
    } else {
        reportDebugError(nullptr, __FILE__, __LINE__, kRolePlanner,
                         "回避に成功しましたが、リアクションアビリティ<%s>が見つかりません", text);
    }
    return false;
}

bool BattleChara::tryEvade_(FixedName& reaction, const BattleDamageSource& source,
                            const db::BattleDamageSourceInfo& row) {
    (void)source;
    return tryReaction_(reaction, row, false);
}

bool BattleChara::tryCounter_(FixedName& reaction, const BattleDamageSource& source,
                              const db::BattleDamageSourceInfo& row) {
    (void)source;
    return tryReaction_(reaction, row, true);
}

// A hit avoided here gets kBlocked or kEvaded, and either one keeps acceptHit_ from marking it as
// landed.
void BattleChara::checkEvadeAndCounter_(BattleHitResult& result, BattleDamageSource& source,
                                        const db::BattleDamageSourceInfo& row) {
    if (result.has(BattleHitResult::kNoEffect)) return;
    bool evade = false, counter = false;
    // A character free to act can evade and counter, as can one with flag 28. The named guard
    // permits evading only.
    if (canTakeNewAction(false)) {
        evade = counter = true;
    } else if (testFlag(58) != 0 && std::strncmp(currentAbilityName.chars, "gd210_00", 16) == 0) {
        // The character's own form of the guard comes with the ability name resolution.
        evade = true;
    } else if (testFlag(28) != 0) {
        evade = counter = true;
    }
    if (result.has(BattleHitResult::kAccepted) && getActivityMode() == 1) {
        // The outright evade goes first and skips both rolls. A counter is tried only after a
        // successful evade roll, and its ability then replaces the evade's in reactionAbility.
        if (checkAutoEvade_(source, row)) {
            result.detailFlags |= BattleHitResult::kEvaded;
        } else if (evade && tryEvade_(result.reactionAbility, source, row)) {
            result.resultFlags |= BattleHitResult::kBlocked;
            if (counter && tryCounter_(result.reactionAbility, source, row))
                result.resultFlags |= BattleHitResult::kCountered;
        }
        // The script can add an evade to an accepted hit, but its answer cannot take one back.
        if (testFlag(52) != 0 && callScriptEventValue(kEventEvade, source.handle(), result.attacker, 0, 0) != 0)
            result.detailFlags |= BattleHitResult::kEvaded;
    }
    // kBlocked may also come from checkHitImmunity_, so an immune character gets the same outcome
    // and reward.
    if (!result.has(BattleHitResult::kBlocked) && !result.hasDetail(BattleHitResult::kEvaded)) return;
    result.outcome = BattleHitResult::kOutcomeBlocked;
    if (testFlag(1) == 0) return;
    // The perfect guard's bonus comes with the guard abilities' window column.
    const std::int32_t reward = getParamUnits(15, 0) * 100;
    // The reward goes to the style in use, at 100 Qvt units for each point of parameter 15.
    if (reward != 0) addQvt(reward, false, false, false, BattleMain::getCurrentStyleIndex());
}

}  // namespace vireo::battle
