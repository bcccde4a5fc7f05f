// The damage of a hit: the base from the battle's damage expression with the struck
// character's defences, then the multipliers, caps, classification and guard.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseConfig.h>
#include <util/lib_sys/DebugOptions.h>

#include <cmath>

namespace vireo::battle {

namespace {

std::int32_t roll(std::int32_t bound) { return battleServices().randomIndex(bound); }

// A float beyond the int range would be undefined as (int): it saturates instead, so an
// overflowing product never comes out as a heal.
std::int32_t saturatingInt(double v) {
    // NaN fails both range comparisons below, so it has to be caught here before it reaches the
    // cast.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return std::int32_t(v);
}

// The attack style of a source: the low field of its style word; 0xf the current style.
std::int32_t attackStyle(const BattleDamageSource& source) {
    // Only 0, 1 and 2 are passed on as styles; every other low-field value becomes -1.
    const std::int32_t s = source.styleWord & 0xf;
    return s <= 2 ? s : -1;
}

// These types skip all percentage work: the base comes straight from the expression, and the final
// step leaves out its multipliers but still caps and classifies. An unbound row reads as type 0
// and so is not raw.
bool isPowTypeRaw(const db::BattleDamageSourceInfo& row) {
    const std::uint32_t t = row.isBound() ? row.getPowType() : 0;
    return t == 7 || t == 13;
}

// Auto-ability effect numbers of element absorption and nullification by element bit 2..7.
constexpr std::int32_t kNullifyEffect[8] = {0, 0, 189, 190, 191, 0, 192, 0};

}  // namespace

// Runs on the struck character; the attacker comes from the result. A negative answer means a
// heal, for instance from an absorbed element. The chance abilities roll dice here, so a second
// call for the same hit can answer differently.
std::int32_t BattleChara::computeBaseDamage_(BattleHitResult& result, BattleDamageSource& source,
                                             std::int32_t hitNumber) {
    db::BattleDamageSourceInfo row;
    source.getInfoForHit(row, hitNumber);
    float attack = float(source.attackValue);
    float magic = float(source.magicValue);
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    BattleMain* battle = BattleMain::instance();
    // Only enemy attackers have their values scaled, and this must happen before the expression
    // runs, since it takes attack and magic as plain arguments.
    if (attacker != nullptr && attacker->isEnemyGroup() && battle != nullptr) {
        attack = std::trunc(attack * battle->scalingFactor(1));
        magic = std::trunc(magic * battle->scalingFactor(2));
    }
    const std::int32_t args[7] = {row.getRowId(),
                                  result.attacker,
                                  handle(),
                                  std::int32_t(attack),
                                  std::int32_t(magic),
                                  saturatingInt(double(source.powerScale) * source.getPower()),
                                  0};
    std::int32_t base = battle != nullptr ? battle->calcDamage(args) : 0;
    if (isPowTypeRaw(row)) return base;

    const std::int32_t style = attackStyle(source);
    // Every path in this branch returns, so heals never meet the reductions, element checks and
    // flat defences further down. A negative base from the expression counts as a heal whatever
    // its damage type.
    if (base < 0 || result.damageType == 6 || result.damageType == 7) {
        if (attacker != nullptr) {
            // A percentage on top of the base: with 20 in total, a base of 200 becomes 240.
            std::int32_t pct = attacker->getParamUnits(48, 0);
            if (attacker->hasAutoAbility(52, style)) pct += attacker->getAutoAbilityValue(52, style);
            if (pct != 0) base = saturatingInt((pct + 100.0) * base * 0.01);
        }
        // Item heals return from here, ahead of the abilities 128 and 129 that would turn other
        // heals into 0.
        if (result.hasDetail(BattleHitResult::kItemAbility)) {
            if (attacker != nullptr) {
                const std::int32_t sum = attacker->getAutoAbilityValue(120, style) + attacker->getParamUnits(48, 0);
                if (sum != 0) base += saturatingInt(double(sum) * base * 0.01);
            }
            return base;
        }
        if (hasAutoAbility(128, -1) || hasAutoAbility(129, -1)) return 0;
        // Raises the heal to exactly the missing HP when the target's HP percentage is at or above
        // the ability's value. With 600 of 1000 HP and a value of 50, a heal of 150 becomes 400; a
        // larger heal stays as it is. Ability 158 is looked at only when 157 is absent.
        if (attacker != nullptr && attacker->hasAutoAbility(157, style)) {
            if (getHpPercentCeil() >= attacker->getAutoAbilityValue(157, style) && base < maxHp - hp) base = maxHp - hp;
        } else if (attacker != nullptr && attacker->hasAutoAbility(158, style)) {
            BattleObject* p = BattleMain::getBattleObject(source.parent);
            const BattleDamageSource* parent = p != nullptr ? p->asBattleDamageSource() : nullptr;
            // Grows with the parent's hit index: at index 3 with a value of 10, a base of 100
            // gains 2 * 100 * 0.1 = 20. Index 1 gains nothing.
            if (parent != nullptr && parent->hitIndex > 1)
                base += saturatingInt((parent->hitIndex - 1) * double(base) *
                                      (attacker->getAutoAbilityValue(158, style) / 100.0));
        }
        return base;
    }

    // Collects percentage points from several sources, which are added up and applied once, after
    // the covering step.
    std::int32_t reduction = getParamUnits(40, 0);
    // Damage a character deals to itself gets none of these conditional reductions, just the plain
    // parameter read above.
    if (result.attacker != handle()) {
        const bool by269 = hasAutoAbility(269, -1), by264 = hasAutoAbility(264, -1);
        if (by269 || by264) {
            BattleMain* main = BattleMain::instance();
            const std::int32_t hostiles = main != nullptr ? main->queryCharacters(0, handle(), nullptr, 0) : 0;
            if (by269) reduction = saturatingInt(double(reduction) + double(getAutoAbilityValue(269, -1)) * hostiles);
            if (by264 && styleParam != nullptr) {
                const std::int32_t current = BattleMain::getCurrentStyleIndex();
                std::int32_t keptThreshold = 0, keptBonus = 0;
                // At most one bonus comes out of this loop, whereas the loop for kind 20 below
                // adds up every match. Entries that ask for more hostiles than were counted are
                // passed over.
                for (std::int32_t i = 0; i < styleParam->getCombinedListCount(current); ++i) {
                    const ListedAutoAbility* item = styleParam->getCombinedListItem(current, i);
                    if (item == nullptr || item->kind() != 264 || std::int32_t(item->extra) > hostiles) continue;
                    if (std::int32_t(item->extra) > keptThreshold) {
                        keptThreshold = std::int32_t(item->extra);
                        keptBonus = std::int32_t(item->extra2);
                    } else if (std::int32_t(item->extra2) > keptBonus) {
                        keptBonus = std::int32_t(item->extra2);
                    }
                }
                reduction += keptBonus;
            }
        }
        if (hasAutoAbility(20, -1) && styleParam != nullptr) {
            const std::int32_t percent = getHpPercentCeil();
            const std::int32_t current = BattleMain::getCurrentStyleIndex();
            // An entry counts while HP is at or below its extra. At 30 percent, an entry of 50
            // with bonus 10 adds 10, while an entry of 25 adds nothing.
            for (std::int32_t i = 0; i < styleParam->getCombinedListCount(current); ++i) {
                const ListedAutoAbility* item = styleParam->getCombinedListItem(current, i);
                if (item != nullptr && item->kind() == 20 && std::int32_t(item->extra) >= percent)
                    reduction += std::int32_t(item->extra2);
            }
        }
    }
    // The source's target is someone else, so the percentage comes from that character's abilities
    // and not from this one's. Ability 46 counts only together with 19, and the flag is set even
    // when the sum is 0. This cut compounds with the reduction below: 200 with 50 here and 20
    // there gives 100, then 80.
    if (source.target != -1 && source.target != handle()) {
        BattleChara* covered = BattleMain::getBattleChara(source.target);
        if (covered != nullptr && covered->hasAutoAbility(19, -1)) {
            std::int32_t pct = covered->getAutoAbilityValue(19, -1);
            if (covered->hasAutoAbility(46, -1)) pct += covered->getAutoAbilityValue(46, -1);
            result.detailFlags |= BattleHitResult::kCovered;
            if (pct != 0) base += saturatingInt(-pct / 100.0 * base);
        }
    }
    // From 100 upwards the result is pinned to 0, because a negative product would read as a heal.
    // A negative reduction raises the damage: -25 turns 200 into 250.
    if (reduction >= 100) base = 0;
    else if (reduction != 0) base = saturatingInt((100.0 - reduction) * base * 0.01);

    const std::uint32_t mask = source.getElementMask(hitNumber);
    bool nullified = false;
    // Elements are tried in bit order and the first success decides. Absorption returns at once,
    // and nullification leaves the loop, so higher bits then get no absorption roll.
    for (std::int32_t e = 2; e <= 7; ++e) {
        if ((mask & 1u << e) == 0) continue;
        if (hasAutoAbility(112 + e, -1)) {
            // Absorption chances are out of 10000, so 2500 is one in four; the nullification
            // chances below are out of 100. A value covering the whole range skips the roll.
            const std::int32_t v = getAutoAbilityValue(112 + e, -1);
            if (v > 9999 || roll(10000) < v) return -base;
        }
        if (kNullifyEffect[e] != 0 && hasAutoAbility(kNullifyEffect[e], -1)) {
            const std::int32_t v = getAutoAbilityValue(kNullifyEffect[e], -1);
            if (v > 99 || roll(100) < v) {
                nullified = true;
                break;
            }
        }
    }
    // Does not depend on the element mask, and is rolled even when an element was already
    // nullified.
    if (hasAutoAbility(113, -1)) {
        const std::int32_t v = getAutoAbilityValue(113, -1);
        if (v >= 100 || roll(100) < v) return 0;
    }
    if (nullified) return 0;
    // A threshold, not a subtraction: a value of 50 stops a base of 50 completely and lets 51
    // through whole. It compares the base after the percentage cuts but before the flat one.
    const auto atLeastBase = [&](std::int32_t kind) {
        return hasAutoAbility(kind, -1) && getAutoAbilityValue(kind, -1) >= base;
    };
    if (result.damageType == 1 && (atLeastBase(125) || atLeastBase(127))) return 0;
    if (result.damageType == 2 && (atLeastBase(126) || atLeastBase(127))) return 0;
    if ((result.damageType == 1 || result.damageType == 2) && testFlag(58) != 0 &&
        !result.has(BattleHitResult::kCracked) && atLeastBase(173))
        return 0;
    std::int32_t flat = 0;
    // The type's own value and the shared one (124) do not stack; the larger is taken. The
    // subtraction stops at 0 so that a strong defence cannot turn the hit into a heal.
    if (result.damageType == 1) flat = std::max(getAutoAbilityValue(122, -1), getAutoAbilityValue(124, -1));
    if (result.damageType == 2) flat = std::max(getAutoAbilityValue(123, -1), getAutoAbilityValue(124, -1));
    if (flat > 0) base = base - flat < 0 ? 0 : base - flat;
    if ((result.damageType == 1 && hasAutoAbility(128, -1)) || (result.damageType == 2 && hasAutoAbility(129, -1)))
        return 0;
    return base;
}

// Turns a base into the number to apply and sets the result's flags on the way. With computeBase
// false the caller's base is used as it is. breakAnswer is the slot that breaks on this hit, or
// -1.
std::int32_t BattleChara::computeFinalDamage_(BattleHitResult& result, BattleDamageSource& source,
                                              const db::BattleDamageSourceInfo& row, std::int32_t hitNumber, float base,
                                              bool computeBase, std::int32_t breakAnswer) {
    if (computeBase) base = float(computeBaseDamage_(result, source, hitNumber));
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    const std::int32_t style = attackStyle(source);
    const std::uint32_t mask = source.getElementMask(hitNumber);
    double value = base;
    if (!isPowTypeRaw(row)) {
        const db::BattleConstants constants;
        // r is a rate and b a sum of percentage points; they are added together, not multiplied.
        // With r = 1.5 and b = 20 the factor is 1.2 + 1.5 - 1 = 1.7, so 100 becomes 170.
        float r = 1.0f;
        std::int32_t b = 0;
        const std::uint8_t t = result.damageType;
        const bool healingKind = t == 6 || t == 7 || t == 8 || t == 10;
        if (result.attacker != handle() && !healingKind) b = source.bonusValue;
        if (isEnemyGroup()) {
            if (attacker != nullptr && attacker->sceneObjectHandle >= 0 && sceneObjectHandle >= 0) {
                Varn::Kiva::Engine::Math::Matrix44 own, other;
                battleServices().sceneMatrix(sceneObjectHandle, -1, &own);
                battleServices().sceneMatrix(attacker->sceneObjectHandle, -1, &other);
                // Only x and z count, so a height difference does not affect the test. Facing +z
                // with the attacker at z = -5 gives a cosine of -1, a hit from behind. The length
                // checks keep the division away from zero.
                float dx = other.row[3].x - own.row[3].x, dz = other.row[3].z - own.row[3].z;
                float fx = own.row[2].x, fz = own.row[2].z;
                const float dl = std::sqrt(dx * dx + dz * dz), fl = std::sqrt(fx * fx + fz * fz);
                // Above a right angle between facing and the way to the attacker: from behind.
                if (dl > 0.0f && fl > 0.0f && (dx * fx + dz * fz) / (dl * fl) < 0.0f) r = constants.getBackDamageRate();
            }
        } else if (attacker != nullptr && attacker->isEnemyGroup()) {
            const std::int32_t difficulty = db::getDifficulty();
            if (difficulty == 0) r = constants.getEDamageRate();
            else if (difficulty == 2) r = constants.getHDamageRate();
        }
        // Bonuses add up over all elements in the mask, and 187 counts once for each element whose
        // affinity is 1.
        for (std::int32_t e = 2; e <= 7; ++e) {
            if ((mask & 1u << e) == 0 || attacker == nullptr) continue;
            if (attacker->hasAutoAbility(128 + e, style)) b += attacker->getAutoAbilityValue(128 + e, style);
            if (attacker->hasAutoAbility(187, style) && getElementAffinity(e) == 1)
                b += attacker->getAutoAbilityValue(187, style);
        }
        if ((hasStatusEffect(26) || hasStatusEffect(52)) && !healingKind) {
            // The parameter is a percentage of which the part above 100 is added: 150 adds 0.5 to
            // r. Zero stands for a full extra 1.0.
            const float p = getParamFloat(67);
            // The break stage's attribute comes with the break.
            if (p == 0.0f) r += 1.0f;
            else r = p * 0.01f - 1.0f + r;
        }
        if (isEnemyGroup() && breakAnswer != -1) {
            // Multiplies the value directly, so it compounds with the r and b factor instead of
            // being added into it.
            value *= constants.getBrkAtkDmgRate();
            if (attacker != nullptr) b += attacker->getAutoAbilityValue(57, style);
        }
        result.attributeFactor = 1.0f;
        // Sections' attribute factors come with body-part specs: every factor is 1.0 until then.
        value = value * result.attributeFactor * ((b + 100) / 100.0 + r - 1.0);
        result.damage2 = 0;
        // Recorded before the flat bonus, the caps and the guard, so it can differ from the
        // returned damage.
        if (!source.isOwnerPlayerGroup()) result.computedDamage = saturatingInt(value);
    }
    std::int32_t damage = saturatingInt(value);
    // The forced value still passes through the cap below, so it ends as 99999 unless the hit
    // qualifies for the wide limit.
    if (attacker != nullptr && damage > 0 &&
        ((attacker->isPlayerGroup() && (debugOptionWord(kDebugBattleWord) & kDebugDeathTouchSwitch) != 0) ||
         (attacker->isEnemyGroup() &&
          (debugOptionWord(kDebugEnemyDeathTouchWord) & kDebugEnemyDeathTouchSwitch) != 0)))
        damage = 999999;
    if (isEnemyGroup() && attacker != nullptr && attacker->hasAutoAbility(204, style) && damage > 0 &&
        result.damageType != 6 && result.damageType != 7 && !result.hasDetail(BattleHitResult::kImmuneElement))
        damage = saturatingInt(double(damage) + attacker->getAutoAbilityValue(204, style));
    // 250000 becomes 99999, or stays when wide; 1200000 becomes 999999 when wide. Negative amounts
    // are not capped here.
    if (damage >= 100000) {
        const bool wide = source.isOwnerGroupZero() || (row.isBound() && row.isSpLimitOver());
        damage = wide ? (damage >= 1000000 ? 999999 : damage) : 99999;
    }
    // The landed status is tested first, so such a hit counts as damaging even with 0 damage.
    // Without it, a type 1 or 2 hit of exactly 0 gets neither flag.
    if (((result.damageType == 1 || result.damageType == 2) && damage > 0) ||
        result.hasDetail(BattleHitResult::kFlaggedStatusLanded)) {
        result.resultFlags |= BattleHitResult::kDamaging;
    } else if (result.damageType == 6 || result.damageType == 7 || damage < 0) {
        result.resultFlags |= BattleHitResult::kHealing;
        // A target that was not alive takes a heal only if a bound row permits it. When refused,
        // the healing flag stays set beside the refusal.
        if (!result.has(BattleHitResult::kWasAlive) && !(row.isBound() && row.isHitDeadTg())) {
            result.resultFlags |= BattleHitResult::kHealRefused;
            return 0;
        }
    }
    if (damage <= 0 || result.damageType == 6 || result.damageType == 7) return damage;
    // Small hits drop to 1, not 0: with a threshold of 20, 15 becomes 1 and 21 stays 21.
    if (specHandle.isBound() && damage <= std::int32_t(specHandle.getDmgDecVal())) damage = 1;
    // The guard comes last and can bring the hit down to 0, even from that minimum of 1. The
    // damaging flag is already set by then and stays.
    if (testFlag(58) != 0) {
        damage -= getParamUnits(14, 0);
        if (damage < 0) damage = 0;
    }
    return damage;
}

}  // namespace vireo::battle
