// The damage display of a hit: the popup kind and record over the struck character and over a
// draining attacker, and the battle script's notice of each popup.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>

#include <cstdlib>
#include <limits>

namespace vireo::battle {

namespace {

using P = BattleDamagePopup;

constexpr std::int32_t kNoticeDamagePopup = 4;
constexpr std::int32_t kNoticeHealPopup = 5;
constexpr std::int32_t kNoticeMissPopup = 10;
// The attacker's popup carries a full third value.
constexpr std::int32_t kAttackerThirdValue = 10000;

// The smallest 32-bit value has no positive counterpart, and std::abs on it is undefined, so it
// becomes 2147483647.
std::int32_t magnitude(std::int32_t v) { return v == std::numeric_limits<std::int32_t>::min() ? 0x7fffffff : std::abs(v); }

bool hasHealPopupAbility(const BattleChara& c) { return c.hasAutoAbility(128, -1) || c.hasAutoAbility(129, -1); }

}  // namespace

// Posts a notice for damage, heal and miss popups. The remaining kinds, such as status or evaded,
// are shown without the script being told.
void reportPopupToBattleScript(BattleMain* battle, const BattleDamageSource& source, std::int32_t chara,
                               std::int32_t kind, std::int32_t value) {
    if (battle == nullptr) return;
    const std::int32_t notice = kind == P::kDamage ? kNoticeDamagePopup
                                : kind == P::kHeal ? kNoticeHealPopup
                                : kind == P::kMiss ? kNoticeMissPopup
                                                   : -1;
    if (notice != -1) battle->postScriptNotice(notice, chara, value, source.abilityLabel);
}

// Decides in stages: a hit that was not accepted, then one that did not land, then the damage
// type, and at last the damage itself. Each stage returns, so the later ones can rely on an
// accepted and landed hit.
std::int32_t BattleChara::popupKind_(const db::BattleDamageSourceInfo& row, const BattleHitResult& result) const {
    using R = BattleHitResult;
    const bool carries = result.has(R::kCarriesStatus);
    const bool resisted = result.has(R::kStatusResisted);
    const bool landedStatus = result.has(R::kStatusLanded);
    if (!result.has(R::kAccepted)) return carries && resisted ? P::kStatusResisted : P::kMiss;
    if (!result.landed()) return result.hasDetail(R::kEvaded) ? P::kEvaded : result.has(R::kBlocked) ? P::kMiss : P::kNone;
    switch (result.damageType) {
    case 0:
    case 4:
        // applyStatusEffectFromHit_ puts the restored HP into damage when it revives, and 0 when
        // the revival is refused. The zero together with HP below 1 is what shows as a miss here.
        if (result.hasDetail(R::kHpStatusApplied)) return result.damage == 0 && hp < 1 ? P::kMiss : P::kHeal;
        if (resisted && !landedStatus) return P::kStatusResisted;
        // Shown as a status when neither failed-outcome flag is set and the hit either carried no
        // status or landed one.
        if (!result.hasDetail(R::kStatusOutcome17) && !result.hasDetail(R::kStatusOutcome18) &&
            (!carries || landedStatus))
            return P::kStatus;
        return P::kMiss;
    case 5:
    case 8:
    case 9:
    case 10: return P::kStatus;
    case 6:
    case 7:
        if (result.damage != 0) return P::kHeal;
        return hasHealPopupAbility(*this) ? P::kMiss : P::kNone;
    default: break;
    }
    // A hit for 0 is explained by its status or by the guard, instead of showing a damage number
    // of 0.
    if (result.damage == 0 && !result.has(R::kHealing) && result.exType != 4) {
        // Guarding is the guard stance the character stands in.
        const bool guards = testFlag(58) != 0;
        // Without a status, only a bound row with power type 13 against an unguarded character
        // counts as a miss.
        if (!carries) return row.isBound() && row.getPowType() == 13 && !guards ? P::kMiss : P::kStatusResisted;
        if (resisted) return P::kStatusResisted;
        if (!landedStatus) return guards ? P::kStatusResisted : P::kMiss;
        const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
        const bool special = attacker != nullptr && attacker->getCharaType() == 7 && row.isBound() && row.getExEff(0) == 33;
        return special ? P::kStatusResisted : P::kStatus;
    }
    // The sign separates the two: -250 is a heal, and makePopup_ then shows it as 250.
    return result.damage >= 0 ? P::kDamage : P::kHeal;
}

// Fills the record from the struck character's side. reportHitReaction_ reuses it for the
// attacker's popup and overwrites the scene object and the values afterwards.
BattleDamagePopup BattleChara::makePopup_(const BattleDamageSource& source, std::int32_t hitNumber,
                                          const BattleHitResult& result, std::int32_t kind) const {
    using R = BattleHitResult;
    P popup;
    popup.sceneObject = sceneObjectHandle;
    popup.value = magnitude(result.damage);
    popup.secondValue = magnitude(result.computedDamage);
    popup.thirdValue = result.damage2;
    popup.kind = kind;
    // A single resisted element is enough to leave the weak elements out of the mask.
    if (result.resistedElements == 0) popup.elementMask = result.weakElements;
    std::uint32_t flags = 0;
    if (const BattleChara* attacker = BattleMain::getBattleChara(result.attacker)) {
        // Leader and player side exclude each other, while the enemy and group 2 flags are tested
        // separately.
        if (attacker->testFlag(1) != 0) flags |= P::kByLeader;
        else if (attacker->isPlayerGroup()) flags |= P::kByPlayerSide;
        if (attacker->isEnemyGroup()) flags |= P::kByEnemy;
        if (attacker->getGroup() == 2) flags |= P::kByGroup2;
    }
    if (result.has(R::kCracked)) flags |= P::kCracked;
    if (source.target != handle()) flags |= P::kNotDesignatedTarget;
    if (result.has(R::kKilled)) flags |= P::kKilled;
    if (result.has(R::kLastStand)) flags |= P::kLastStand;
    if (kind == P::kDamage || kind == P::kMiss || kind == P::kStatus) {
        // Each element's whole-unit rate plus its ratio layer, truncated step by step.
        const std::uint32_t mask = source.getElementMask(hitNumber);
        std::int64_t rate = 100;
        // Rates of 50 and 75 with no ratio layer take 100 to 50 and then to 37, because each
        // division drops the fraction. The order of the elements can therefore change the last
        // digit.
        for (std::int32_t i = 0; i < 8; ++i)
            if ((mask >> i & 1u) != 0)
                rate = rate * (std::int64_t(getElementResistance(i)) + getElementResistanceRatio(i)) / 100;
        const double scaled = double(rate) * double(result.attributeFactor);
        // Clamped before the cast, since converting a double outside the 32-bit range is
        // undefined.
        const std::int32_t r = scaled >= 2147483647.0 ? 0x7fffffff : scaled <= -2147483647.0 ? -0x7fffffff : std::int32_t(scaled);
        const db::BattleConstants constants;
        // The four constants divide the rate into bands: from 0 up to 1 is weak, from 2 up to 3
        // strong, from 3 on very strong. Between 1 and 2, and below 0, no flag is set here.
        if (r >= constants.getDmgPrb2() && r < constants.getDmgPrb3()) flags |= P::kStrongElement;
        if (r >= constants.getDmgPrb3()) flags |= P::kVeryStrongElement;
        if (r < constants.getDmgPrb1() && r >= constants.getDmgPrb0()) flags |= P::kWeakElement;
    }
    // Applies to popup kinds that skipped the rate as well, and adds to the flags from the bands
    // without clearing them.
    if (result.weakElements != 0 && result.resistedElements == 0) flags |= P::kStrongElement;
    if (result.resistedElements != 0) flags |= P::kWeakElement;
    // The record keeps 16 bits, so a flag above bit 15 would be lost here.
    popup.flags = std::uint16_t(flags);
    return popup;
}

// Works out two popup kinds, one for the struck character and one for an attacker that gained or
// lost HP by the hit. The kinds are settled first, so the row's suppressing columns act before
// anything reaches the display or the script.
void BattleChara::reportHitReaction_(const BattleDamageSource& source, std::int32_t hitNumber,
                                     const db::BattleDamageSourceInfo& row, const BattleHitResult& result) {
    using R = BattleHitResult;
    std::int32_t kind = popupKind_(row, result);
    const bool noPopups = row.isBound() && row.isNoDamPop();
    const bool noOwnPopup = row.isBound() && row.isNoOwDamPop();
    if ((noOwnPopup && result.attacker == handle()) || noPopups || result.hasDetail(R::kSelfMinimumCut))
        kind = P::kNone;
    std::int32_t attackerKind = P::kNone;
    // The own-popup column hides the struck character's popup only when it hit itself, but it
    // hides the attacker's popup in every case.
    if (result.landed() && !noPopups && !noOwnPopup) {
        attackerKind = result.exType == 2      ? P::kStatus
                       : result.attackerGain > 0 ? P::kHeal
                       : result.attackerGain < 0 ? P::kDamage
                                                 : P::kNone;
    }
    BattleServices& services = battleServices();
    BattleMain* battle = BattleMain::instance();
    if (kind != P::kNone) {
        services.hudDamagePopup(makePopup_(source, hitNumber, result, kind));
        reportPopupToBattleScript(battle, source, handle(), kind, magnitude(result.damage));
    }
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    if (attackerKind == P::kNone || attacker == nullptr) return;
    // Still built by the struck character, so the element flags come from its resistances. Only
    // the scene object and the three values are then exchanged for the attacker's, with the dealt
    // damage as second value.
    P popup = makePopup_(source, hitNumber, result, attackerKind);
    popup.sceneObject = attacker->sceneObjectHandle;
    popup.value = magnitude(result.attackerGain);
    popup.secondValue = magnitude(result.damage);
    popup.thirdValue = kAttackerThirdValue;
    services.hudDamagePopup(popup);
    reportPopupToBattleScript(battle, source, attacker->handle(), attackerKind, magnitude(result.attackerGain));
}

// Shows at most a miss popup, and only when both the source's owner and its target are on the
// player side. No notice goes to the battle script.
void BattleChara::reportNoReaction_(const BattleDamageSource& source, std::int32_t hitNumber,
                                    const db::BattleDamageSourceInfo& row, const BattleHitResult& result) {
    (void)row;
    using R = BattleHitResult;
    const BattleChara* owner = BattleMain::getBattleChara(source.owner);
    const BattleChara* target = BattleMain::getBattleChara(source.target);
    if (owner == nullptr || !owner->isPlayerGroup() || target == nullptr || !target->isPlayerGroup()) return;
    const bool helping = result.has(R::kHealing) || result.hasDetail(R::kHpStatusApplied);
    bool miss = false;
    // Unless the character was unhittable because it is dead, only a healing hit on a holder of
    // ability 128 or 129 reads as a miss. For a dead one the ability's type and the damage type
    // decide.
    if (!result.hasDetail(R::kDeadUnhittable)) {
        miss = helping && hasHealPopupAbility(*this);
    } else {
        db::BattleAbilityInfo ability;
        const bool known = !source.abilityLabel.isEmpty() && ability.assign(source.abilityLabel);
        const std::uint32_t type = known ? ability.getAbilityType() : 0;
        // The type is read only from an ability that was found; an unknown one can still show a
        // miss through a healing hit.
        const bool revivalType = known && type >= 22 && type <= 27;
        if (revivalType || helping)
            miss = true;
        else if (known)
            miss = result.damageType == 6 || result.damageType == 7 || result.has(R::kCarriesStatus);
    }
    if (miss) battleServices().hudDamagePopup(makePopup_(source, hitNumber, result, P::kMiss));
}

}  // namespace vireo::battle
