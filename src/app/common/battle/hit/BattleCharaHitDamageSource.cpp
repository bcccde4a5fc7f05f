// The reception of one hit of a damage source on a battle character, in its fixed order:
// acceptance, guard, damage, its application, death bookkeeping, rewards and the death.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/damage/BattleDamageSource.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/menu/DatabaseRewards.h>
#include <util/lib_gf/PlayLog.h>

#include <cstring>

namespace vireo::battle {

namespace {

constexpr std::int32_t kTrophyPerfectGuard = 41;
constexpr std::int32_t kTrophyPartBreaks = 38;
constexpr std::int32_t kNoticeHit = 3;
constexpr std::int32_t kPopupPartBreak = 3;
// The play statistics' count of broken parts.
constexpr const char* kPartBreakCounter = "battle.partBreak";
constexpr std::int32_t kEventHit = 16;
constexpr std::int32_t kEventDealtHit = 17;

// The compare is bounded by the size of the array, so a name that fills it without a terminator
// still matches safely against a text of the same length.
bool nameIs(const FixedName& name, const char* text) {
    return std::strncmp(name.chars, text, sizeof(name.chars)) == 0;
}

// Only the low four bits of the style word count, and values above 2 turn into -1. A word of 0x12
// gives style 2, while 0x13 gives -1.
std::int32_t attackStyle(const BattleDamageSource& source) {
    const std::int32_t s = source.styleWord & 0xf;
    return s <= 2 ? s : -1;
}

std::int32_t saturate(double v) {
    // NaN is the one value unequal to itself. It has to leave here, because both range tests below
    // are false for it and the cast would be undefined.
    if (!(v == v)) return 0;
    // Converting an out-of-range double to an integer is undefined, so both ends are clamped
    // first. Values in range are cut toward zero: 2.9 gives 2 and -2.9 gives -2.
    return v >= 2147483647.0 ? INT32_MAX : v <= -2147483648.0 ? INT32_MIN : std::int32_t(v);
}

}  // namespace

std::int32_t BattleChara::hitDamageSource(BattleDamageSource& source, std::int32_t hitNumber, std::uint8_t callerCode,
                                          const Varn::Kiva::Engine::Math::Vector& contact,
                                          const Varn::Kiva::Engine::Math::Vector& contact2,
                                          const BattleHitSection* section) {
    // The result lives only for this one hit. The caller gets its outcome code, and all other
    // findings have to be passed on inside receiveHit_.
    BattleHitResult result;
    return receiveHit_(result, source, hitNumber, callerCode, contact, contact2, section);
}

// The steps talk to each other through the flags in result, so their order matters: acceptHit_
// decides whether the hit landed, guardHit_ may cancel the damage, applyHitDamage_ changes the HP,
// and only then are death, rewards and reactions judged. A landed hit can still be without effect,
// which is why landed() and hasEffect() are tested separately.
std::int32_t BattleChara::receiveHit_(BattleHitResult& result, BattleDamageSource& source, std::int32_t hitNumber,
                                      std::uint8_t callerCode, const Varn::Kiva::Engine::Math::Vector& contact,
                                      const Varn::Kiva::Engine::Math::Vector& contact2,
                                      const BattleHitSection* section) {
    db::BattleDamageSourceInfo row;
    source.getInfoForHit(row, hitNumber);
    result.attacker = source.owner;
    // An unbound row counts as type 0, which applyHitDamage_ handles in its default case as
    // ordinary HP damage.
    result.damageType = std::uint8_t(row.isBound() ? row.getType() : 0);
    result.exType = std::uint8_t(row.isBound() ? row.getExType() : 0);
    result.callerCode = callerCode;
    result.section = section;
    // Slot 0 stands for no particular part. A missing section or an index above 7 falls back to
    // it, and applyHitDamage_ then damages no part.
    hitPartSlot = section != nullptr && section->index <= 7 ? section->index : 0;
    // Read before the revival and the damage below can change HP, since hpBeforeKill must hold the
    // value the character had when the hit arrived.
    const std::int32_t hpBefore = hp;

    db::BattleAbilityInfo ability;
    if (!source.abilityLabel.isEmpty() && ability.assign(source.abilityLabel)) {
        const std::uint32_t type = ability.getAbilityType();
        // The ability type is tested before the label, so an ability of type 22 to 27 gets the
        // item flag even if its label is tp300_00.
        if (type >= 22 && type <= 27) result.detailFlags |= BattleHitResult::kItemAbility;
        else if (nameIs(source.abilityLabel, "tp300_00")) result.detailFlags |= BattleHitResult::kTp300;
        // The character's own forms of the generic mg240 and mw200 labels come with the
        // ability name resolution.
    }
    if (battleState == 29 || battleState == 30) result.detailFlags |= BattleHitResult::kDownState;
    if (testFlag(34) != 0) result.detailFlags |= BattleHitResult::kHudHidden;
    if (BattleChara* attacker = BattleMain::getBattleChara(result.attacker)) {
        if (groupsAllied(attacker->getGroup(), getGroup())) result.detailFlags |= BattleHitResult::kFriendlyAttacker;
    }
    if (result.attacker == handle()) result.detailFlags |= BattleHitResult::kSelfHit;
    if (row.isBound() && (row.getType() == 1 || row.getType() == 2) && row.getPower() > 0)
        result.detailFlags |= BattleHitResult::kPoweredHit;
    if (source.target != handle()) result.resultFlags |= BattleHitResult::kNotDesignatedTarget;

    // This has to run before acceptHit_, which chooses between its living and its dead path by
    // looking at hp. The short-circuit means revive is called only for this label on a character
    // with flag 4, and HP is set only when it reports success.
    if (nameIs(source.label, "it010_00_0") && testFlag(4) != 0 && revive(result.attacker, false, 0) != 0)
        setHp(1, false, true);

    acceptHit_(result, source, row);
    const std::uint32_t mask = source.getElementMask(hitNumber);
    if (result.landed()) {
        // Bit e of the mask stands for element e, so a mask of 0x0C visits elements 2 and 3. The
        // highest bit is 7, which keeps the weak and resisted sets within their eight bits.
        for (std::int32_t e = 2; e <= 7; ++e) {
            if ((mask & 1u << e) == 0) continue;
            const std::int32_t affinity = getElementAffinity(e);
            if (affinity == 1) result.weakElements |= std::uint8_t(1u << e);
            // A row of power type 8 still records weaknesses, but it skips the resisted and immune
            // marks.
            if (row.getPowType() == 8) continue;
            if (affinity == 2 || affinity == 3) {
                result.detailFlags |= BattleHitResult::kResistedElement;
                result.resistedElements |= std::uint8_t(1u << e);
            } else if (affinity == 4 || affinity == 5) {
                // This mark is read again near the end, where it keeps a surviving character from
                // getting the ordinary hit reaction.
                result.detailFlags |= BattleHitResult::kImmuneElement;
            }
        }
    }
    // The guard comes before any damage is computed because it may set kSkipDamage, which both
    // damage steps below obey.
    if (result.landed() && result.hasEffect()) {
        guardHit_(result, source, row);
        if (source.gpAmount != 0 && testFlag(1) != 0) db::addGp(source.gpAmount, -1);
    }

    // No spec column marks a body part as cracking by itself yet: its parent decides.
    if (BattleChara* parent = parentHandle != -1 ? BattleMain::getBattleChara(parentHandle) : nullptr)
        parent->checkCrack_(result, source, row, hitNumber);
    else
        checkCrack_(result, source, row, hitNumber);

    std::int32_t base = 0;
    bool baseDone = false;
    // -1 means that no part broke. Any other answer is kept until the damage and statuses are in,
    // because what follows a break depends on whether the character is still alive.
    std::int32_t breakAnswer = -1;
    if (result.hasEffect()) checkStatusEffectHit_(result, source, row, hitNumber);
    if (result.landed()) {
        // With kSkipDamage set, base stays 0 and baseDone stays false.
        if ((result.controlFlags & BattleHitResult::kSkipDamage) == 0) {
            base = computeBaseDamage_(result, source, hitNumber);
            baseDone = true;
        }
        // Type 4 builds up the break even with a base of 0, which includes a hit whose damage the
        // guard cancelled. The other types need a base above 0.
        if (base > 0 || (result.damageType == 4 && base == 0)) breakAnswer = accumulateBreak_(result, source, row);
    }
    if (result.hasEffect()) augurInfo.revealHitElements(source, hitNumber);
    if (result.landed()) {
        result.damage = (result.controlFlags & BattleHitResult::kSkipDamage) != 0
                            ? 0
                            : computeFinalDamage_(result, source, row, hitNumber, float(base), !baseDone, breakAnswer);
        // A landed hit without effect keeps its computed damage in result, but nothing is taken
        // from the character and the attacker gets no dealt-hit rewards.
        if (result.hasEffect()) {
            // The amount goes in by value, yet the call can also lower result.damage when it cuts
            // a character's hit on itself. The tests below therefore read result.damage again.
            applyHitDamage_(result, source, row, result.damage);
            if (result.has(BattleHitResult::kDamaging)) {
                // The comparison must come before setOverkillAttacker and the label comparison
                // before lastHitRow is overwritten, otherwise this hit would be compared with
                // itself.
                if (result.attacker != overkillAttacker) result.detailFlags |= BattleHitResult::kNewAttacker;
                setOverkillAttacker(result.attacker);
                lastHitAbility = source.abilityLabel;
                const FixedName rowName = row.getLabel();
                // The whole fixed array is compared, including any bytes after the terminator.
                if (std::memcmp(rowName.chars, lastHitRow.chars, sizeof(rowName.chars)) != 0)
                    result.detailFlags |= BattleHitResult::kNewRow;
                lastHitRow = rowName;
                if (battleState >= 19 && battleState <= 24 && (source.flags & BattleDamageSource::kKeepBonus) != 0)
                    addKeepBonus();
            }
            // Elements enter the history and the drop bonus only when the hit did positive damage
            // and was either damaging or landed a status.
            if (result.damage > 0 && (result.resultFlags & (BattleHitResult::kDamaging | BattleHitResult::kStatusLanded)) != 0) {
                hitElementHistory |= mask;
                addDropBonusOnHit(mask);
            }
            if (BattleChara* attacker = BattleMain::getBattleChara(result.attacker))
                attacker->grantDealtHitRewards(row, source.flags, result.resultFlags, result.damage, handle());
        }
    }
    if (result.landed()) {
        spawnHitGenerateDamageSource_(result, source, row);
        source.notifyHit(handle());
        if (BattleMain* battle = BattleMain::instance())
            battle->postScriptNotice(kNoticeHit, result.attacker, 0, source.abilityLabel);
    } else {
        // A hit that did not land must not leave damage figures in result for the reports further
        // down.
        result.damage = 0;
        result.computedDamage = 0;
        result.damage2 = 0;
    }

    // Statuses go in ahead of the HP test below, so HP lost through them counts toward this hit's
    // kill just like its direct damage.
    if (result.hasEffect()) applyHitStatusEffects_(result, source, row);

    if (hp < 1) {
        result.resultFlags |= BattleHitResult::kDead;
        // kWasAlive was recorded by acceptHit_ before any damage. It separates the hit that kills
        // from one on a character already dead: only the first sets kKilled and stores
        // hpBeforeKill. If a character enters with 30 HP and ends below 1, hpBeforeKill becomes
        // 30.
        if (result.has(BattleHitResult::kWasAlive)) {
            result.resultFlags |= BattleHitResult::kCracked | BattleHitResult::kKilled;
            result.resultFlags &= ~BattleHitResult::kZeroElementEffect;
            hpBeforeKill = hpBefore;
        } else {
            result.resultFlags |= BattleHitResult::kAlreadyDead;
        }
    }
    if (breakAnswer != -1) {
        // When the same hit killed the character, the break is only shown and counted. Otherwise
        // onPartBroken_ handles it, unless partBrokenThisHit says that a break was already dealt
        // with during this hit.
        if (hp < 1) {
            battleServices().hudMessagePopup(handle(), kPopupPartBreak);
            countPartBreak();
        } else if (partBrokenThisHit == 0) {
            onPartBroken_(breakAnswer, result, source, row);
        }
    }
    // Cleared only after the test above has read it, so that the next hit starts from 0.
    partBrokenThisHit = 0;
    // A hit on a body part can also bring down its parent, so the same bookkeeping is repeated
    // with the parent's flags. The parent is looked up again by handle because the steps above may
    // have changed the battle.
    if (BattleChara* parent = parentHandle != -1 ? BattleMain::getBattleChara(parentHandle) : nullptr) {
        if (parent->hp < 1) {
            result.resultFlags |= BattleHitResult::kParentDead;
            if (result.has(BattleHitResult::kParentWasAlive)) {
                result.resultFlags |= BattleHitResult::kCracked | BattleHitResult::kParentKilled;
                result.resultFlags &= ~BattleHitResult::kZeroElementEffect;
            } else {
                result.resultFlags |= BattleHitResult::kParentAlreadyDead;
            }
        }
    }
    // Rewards wait until kKilled is settled, since kill bonuses depend on it, and they are given
    // before die() runs below.
    if (result.landed()) grantHitRewards_(result, source, false);
    if (result.hasEffect()) {
        // A character that was already dead gets the no-reaction report, unless the hit applied an
        // HP status to it.
        if (result.has(BattleHitResult::kWasAlive) || result.hasDetail(BattleHitResult::kHpStatusApplied))
            reportHitReaction_(source, hitNumber, row, result);
        else
            reportNoReaction_(source, hitNumber, row, result);
    }

    if (result.landed()) {
        if (result.has(BattleHitResult::kKilled)) {
            // Taken before die(), which may change the battle state, because the switch below
            // chooses the reaction from the state in which the hit found the character.
            const std::int32_t stateBefore = getBattleState();
            setLastAttacker(result.attacker);
            die(result.attacker, true, std::int32_t(mask));
            bool decided = false;
            // Outside the player group, a body part takes the plain hit reaction without asking
            // for a motion. Other characters ask for "dead1_0" and take the hit reaction only if
            // that is refused. A player group character makes no request and goes straight to the
            // switch.
            if (!isPlayerGroup() &&
                (parentHandle != -1 || !battleServices().requestActorMotion(sceneObjectHandle, "dead1_0"))) {
                result.resultFlags |= BattleHitResult::kHitReaction;
                decided = true;
            }
            if (!decided) {
                // States 14, 15 and 17 give a hit reaction, 21 and 23 set neither flag, and the
                // rest give a death reaction.
                switch (stateBefore) {
                // The actor's airborne-motion query comes with the actor: state 14 reads it as 0.
                case 14:
                case 15:
                case 17: result.resultFlags |= BattleHitResult::kHitReaction; break;
                case 21:
                case 23: break;
                default: result.resultFlags |= BattleHitResult::kDeathReaction; break;
                }
            }
        } else if (!result.has(BattleHitResult::kDead)) {
            // Reached only by survivors. A character that was dead before the hit has kDead
            // without kKilled, so it matches neither branch and gets no reaction flag here.
            if (!result.hasDetail(BattleHitResult::kImmuneElement) && !result.has(BattleHitResult::kZeroElementEffect))
                result.resultFlags |= BattleHitResult::kHitReaction;
        }
        // The parent dies through the hit on its part, with an element mask of 0. The part shows a
        // hit reaction even if the parent's handle no longer resolves.
        if (result.has(BattleHitResult::kParentKilled)) {
            if (BattleChara* parent = BattleMain::getBattleChara(parentHandle)) {
                parent->setLastAttacker(result.attacker);
                parent->die(result.attacker, true, 0);
            }
            result.resultFlags |= BattleHitResult::kHitReaction;
        }
    }
    // The contact points are stored first because result is handed to both placement calls below.
    result.contactPoint = contact;
    result.contactPoint2 = contact2;
    // A body part's hit is placed and turned by its parent, with the part's slot.
    BattleChara* placer = parentHandle != -1 ? BattleMain::getBattleChara(parentHandle) : nullptr;
    if (placer == nullptr) placer = this;
    placer->computeHitPosition_(result.hitPosition, result, source, row, hitNumber, hitPartSlot);
    // The direction takes the hit position computed just above as an input, so these two calls
    // cannot be swapped.
    placer->computeHitDirection_(result.hitDirection, result.hitPosition, result, source, row, hitNumber, hitPartSlot);
    // Only a character alive before the hit reacts; a body part's parent reacts for it.
    if (result.hasEffect() && result.has(BattleHitResult::kWasAlive))
        placer->playHitReaction_(source, hitNumber, row, result);
    if (result.hasDetail(BattleHitResult::kSectionBroke) || (result.controlFlags & BattleHitResult::kTellBattle) != 0) {
        BattleMain* battle = BattleMain::instance();
        // If the battle accepts the break camera, the separate camera events are left out. They
        // are sent when there is no battle or it declines.
        if (battle == nullptr || !battle->requestBreakCamera(handle(), result)) reportHitEvents_(result, source);
    }
    if (result.hasEffect()) notifyHitScripts_(result, source, mask);
    return result.outcome;
}

// Up to two characters hear of the hit: the one struck and the attacker, each only with flag 52
// set. An avoided hit is told to the attacker alone, with a fixed rate of 100.
void BattleChara::notifyHitScripts_(const BattleHitResult& result, BattleDamageSource& source, std::uint32_t mask) {
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    db::BattleDamageSourceInfo current;
    source.getInfoForHit(current, source.hitIndex);
    // The attacker is also told only when the row of the source's current hit index is bound and
    // has a type other than 0.
    const bool tellAttacker = attacker != nullptr && attacker->testFlag(52) != 0 && current.isBound() && current.getType() != 0;
    if (result.landed()) {
        const std::int32_t k = result.reactionKind;
        const std::int32_t reaction = k == 1 || k == 2 || k == 3 || k == 4 || k == 11 || k == 12 ||
                                      result.hasDetail(BattleHitResult::kSectionBroke) ||
                                      (result.controlFlags & BattleHitResult::kTellBattle) != 0;
        // The battle script's own event and the source script's come with the battle script bridge.
        if (testFlag(52) != 0) callScriptEventValue(kEventHit, result.attacker, source.handle(), reaction, 0);
        if (!tellAttacker) return;
        // The rate is a percentage that each element in the mask multiplies in turn and that is
        // cut to a whole number every time. Two elements at 50 and 150 take it from 100 to 50 and
        // then to 75.
        std::int32_t rate = 100;
        for (std::int32_t i = 0; i <= 6; ++i)
            if ((mask & 1u << i) != 0) rate = saturate(getParamUnits(16 + i, 0) / 100.0 * rate / 100.0 * 100.0);
        attacker->callScriptEventValue(kEventDealtHit, handle(), source.handle(), result.outcome, rate);
    } else if ((result.has(BattleHitResult::kBlocked) || result.hasDetail(BattleHitResult::kEvaded)) && tellAttacker) {
        attacker->callScriptEventValue(kEventDealtHit, handle(), source.handle(), result.outcome, 100);
    }
}

// Camera events go out only for an attacker with flag 23 using an ability the battle watches. A
// landed hit sends its special reaction events first and then event 6, while any other hit sends
// 7. Event 8 follows in either case if kCracked is set.
void BattleChara::reportHitEvents_(const BattleHitResult& result, const BattleDamageSource& source) {
    const BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    const BattleMain* battle = BattleMain::instance();
    if (attacker == nullptr || attacker->testFlag(23) == 0 || battle == nullptr ||
        !battle->isWatchedAbility(source.abilityLabel))
        return;
    BattleServices& services = battleServices();
    if (result.landed()) {
        if (result.has(BattleHitResult::kForcedReaction)) services.cameraControlEvent(9, 0, -1);
        if (result.has(BattleHitResult::kReaction24)) services.cameraControlEvent(14, 0, -1);
        if (result.has(BattleHitResult::kReaction25)) services.cameraControlEvent(15, 0, -1);
        services.cameraControlEvent(6, 0, -1);
    } else {
        services.cameraControlEvent(7, 0, -1);
    }
    if (result.has(BattleHitResult::kCracked)) services.cameraControlEvent(8, 0, -1);
}

void countPartBreak() {
    Gf::PlayLogParamHashNode& node = PlayLogParamTable::instance().findOrAdd(kPartBreakCounter);
    const std::int32_t before = node.getInt();
    // The counter stops at the largest 32-bit value instead of overflowing.
    if (before != 0x7fffffff) node.setInt(before + 1);
    // The test uses the count from before this break. With 49 stored the trophy is not told, with
    // 50 stored it is, and so it is on each later break.
    if (before > 49) db::tellTrophyProgress(kTrophyPartBreaks);
}

void BattleChara::acceptHit_(BattleHitResult& result, BattleDamageSource& source,
                             const db::BattleDamageSourceInfo& row) {
    bool hittable;
    // The row decides who can be struck: a dead character needs a bound row that allows dead
    // targets, while a living one is open to the hit unless a bound row forbids it. An unbound row
    // therefore reaches only the living.
    if (hp <= 0) {
        hittable = row.isBound() && row.isHitDeadTg();
        if (!hittable) result.detailFlags |= BattleHitResult::kDeadUnhittable;
    } else {
        result.resultFlags |= BattleHitResult::kWasAlive;
        hittable = !(row.isBound() && row.isNoHitAliveTg());
    }
    if (parentHandle != -1) {
        if (const BattleChara* parent = BattleMain::getBattleChara(parentHandle); parent != nullptr && parent->hp > 0)
            result.resultFlags |= BattleHitResult::kParentWasAlive;
    }
    // A source that carries GP gets past both invincibility and the row's target rule, though
    // checkHitImmunity_ can still refuse it.
    if ((!isInvincible() && hittable) || source.gpAmount != 0) {
        if (checkHitImmunity_(result, row)) result.resultFlags |= BattleHitResult::kAccepted;
    } else if (row.isBound() && row.isSpecialLabel() && checkHitImmunity_(result, row)) {
        result.resultFlags |= BattleHitResult::kAccepted;
        const std::uint32_t slot0 = row.getExEff(0);
        if (slot0 == 31 || slot0 == 32) result.detailFlags |= BattleHitResult::kSpecialRowCountdown;
    }
    // A body part leaves evading and countering to its parent, but the flags are written to the
    // part's own result. The call must come before the landing test, which reads them.
    BattleChara* evader = parentHandle != -1 ? BattleMain::getBattleChara(parentHandle) : nullptr;
    (evader != nullptr ? evader : this)->checkEvadeAndCounter_(result, source, row);
    if (result.has(BattleHitResult::kAccepted) && !result.has(BattleHitResult::kBlocked) &&
        !result.hasDetail(BattleHitResult::kEvaded)) {
        result.resultFlags |= BattleHitResult::kLanded;
        result.outcome = BattleHitResult::kOutcomeLanded;
        // The hit lands but has no effect in two cases: the row spares the designated target and
        // this is that target, or the character struck itself without the row allowing it. An
        // unbound row allows no self-hit.
        const bool noTarget = row.isBound() && row.isNoHitTarget() && source.target == handle();
        const bool notSelf = !(row.isBound() && row.isHitSelf()) && result.attacker == handle();
        if (noTarget || notSelf) result.resultFlags |= BattleHitResult::kNoEffect;
    }
    if ((source.flags & BattleDamageSource::kCharaContact) != 0) result.detailFlags |= BattleHitResult::kCharaContact;
}

bool BattleChara::checkHitImmunity_(BattleHitResult& result, const db::BattleDamageSourceInfo& row) {
    if (testFlag(36) != 0 && row.isBound() && row.getType() == 1) {
        // Blocking here also makes checkEvadeAndCounter_ set the blocked outcome, even though no
        // evade was rolled.
        result.resultFlags |= BattleHitResult::kBlocked;
        return false;
    }
    return true;
}

// A guard needs flag 58 and a last used ability of kind 3. It may answer with a damage source of
// its own, and a well-timed one adds bonuses. Hits marked unguardable can still draw the timed
// bonuses and the reply, but they leave before the guard flags are set, so their damage stays.
void BattleChara::guardHit_(BattleHitResult& result, BattleDamageSource& source,
                            const db::BattleDamageSourceInfo& row) {
    if (testFlag(58) == 0 || result.has(BattleHitResult::kCracked) || !row.isBound()) return;
    bool unguardable = false;
    // Types 1 and 2 can be guarded without looking at the effects. Other types matter here only if
    // one of the eight effect slots holds 105.
    if (result.damageType != 1 && result.damageType != 2) {
        for (std::int32_t i = 0; i < 8 && !unguardable; ++i) {
            const std::uint32_t id = row.getExEff(i);
            // Flagged statuses below 55 come with the status rolls.
            if (id == 105) unguardable = true;
        }
        if (!unguardable) return;
    }
    db::BattleAbilityInfo guard;
    if (lastAbilityName.isEmpty() || !guard.assign(lastAbilityName) || guard.getKind() != 3) return;
    FixedName reply{};
    if (!unguardable) reply = row.getGuardDamageSource0();
    std::int32_t window = guard.getTechInputTimeMs();
    // The auto ability's value counts sixtieths of a second and is turned into milliseconds: 6
    // adds 100. It only lengthens an existing window and cannot open one that is 0.
    if (hasAutoAbility(272, -1) && window > 0) window += getAutoAbilityValue(272, -1) * 1000 / 60;
    if (window > 0 && getBattleTime() - guardStamp <= window) {
        // Flag 156 keeps the status, the effect and the trophy from repeating on further hits. The
        // stronger reply and the HP and GP gains below stay outside this test and come with each
        // hit inside the window.
        if (testFlag(156) == 0) {
            const FixedName status = guard.getAutoStatusEffect(0);
            if (!status.isEmpty())
                applyStatusEffectByName(nullptr, status, 1, handle(), guard.getStoredName(), 16, false,
                                        float(guard.getTechBonusRate()) / 100.0f);
            setFlag(156);
            playHitEffect_("magic_tech_b");
            db::tellTrophyProgress(kTrophyPerfectGuard);
        }
        reply = row.getGuardDamageSource1();
        // The value is a percentage of the maximum HP: 3 with a maxHp of 5000 restores 150.
        if (hasAutoAbility(196, -1)) changeHp(saturate(double(maxHp) * getAutoAbilityValue(196, -1) * 0.01));
        if (hasAutoAbility(197, -1)) db::addGp(getAutoAbilityValue(197, -1), -1);
    }
    BattleMain* battle = BattleMain::instance();
    // The reply is created with the guarding character as its owner and the attacker as its
    // target. An unguardable hit outside the window has an empty reply and creates nothing.
    if (!reply.isEmpty() && battle != nullptr) battle->createDamageSource(handle(), result.attacker, reply, guard.getStoredName());
    if (unguardable) return;
    result.controlFlags |= BattleHitResult::kGuarded;
    // receiveHit_ sees this flag and sets the damage to 0 without computing it.
    if (row.isGdDamInv()) result.controlFlags |= BattleHitResult::kSkipDamage;
    result.outcome = BattleHitResult::kOutcomeGuarded;
    if (testFlag(1) != 0) playHitEffect_("pltw1grd_hit");
    if (hasAutoAbility(278, -1)) changeHp(saturate(double(maxHp) * getAutoAbilityValue(278, -1) * 0.01));
    if (hasAutoAbility(282, -1) && testFlag(1) != 0) {
        const std::int32_t current = BattleMain::getCurrentStyleIndex();
        // The current style is left out, so only the waiting styles gain, at 100 Qvt units for
        // each point of the value.
        for (std::int32_t s = 0; s < kStyleCount; ++s)
            if (s != current) addQvt(getAutoAbilityValue(282, -1) * 100, false, false, false, s);
    }
    (void)source;
}

void BattleChara::playHitEffect_(const char* effect) {
    // Without a scene object there is no matrix to place the effect at.
    if (sceneObjectHandle < 0) return;
    db::BattleDamageSourceEffectRequest request{};
    request.effect = FixedName::fromText(effect);
    Varn::Kiva::Engine::Math::Matrix44 at;
    battleServices().sceneMatrix(sceneObjectHandle, -1, &at);
    battleServices().startEffect(request, at, sceneObjectHandle, false);
}

// The damage type chooses what the amount changes: gauges, HP or GP. Afterwards the attacker's
// share is worked out from the amount as it stands after any cuts, and the struck part takes its
// damage last.
void BattleChara::applyHitDamage_(BattleHitResult& result, BattleDamageSource& source,
                                  const db::BattleDamageSourceInfo& row, std::int32_t amount) {
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    switch (result.damageType) {
    case 4: break;
    case 5:
    case 8: {
        // The amount counts thousandths of a full gauge, taken for type 5 and given for type 8. An
        // amount of 250 of type 5 removes a quarter of each style's maximum.
        const double rate = amount * 0.001 * (result.damageType == 5 ? -1.0 : 1.0);
        if (testFlag(1) != 0) {
            for (std::int32_t s = 0; s < kStyleCount; ++s)
                changeStyleGauge(saturate(styleGauges[s].max * rate), false, s);
        } else {
            addQvt(saturate(double(getParamUnits(3, 0)) * 100.0 * rate), false, false, false, -1);
        }
        break;
    }
    case 6:
    case 7: changeHp(amount); break;
    case 9:
        if (testFlag(1) != 0) db::addGp(-amount, -1);
        break;
    case 10:
        if (testFlag(1) != 0) db::addGp(amount, -1);
        break;
    default: {
        // A blow that would kill leaves 1 HP if the character still has at least the threshold.
        // With a value of 30 cut by half through ability 47, the threshold is 15 percent, or 150
        // of 1000 maxHp. At 200 HP, a hit of 500 then becomes 199. The 64-bit steps keep large
        // values from overflowing.
        if (hasAutoAbility(21, -1) && testFlag(75) == 0 && result.exType != 4) {
            std::int32_t pct = getAutoAbilityValue(21, -1);
            if (hasAutoAbility(47, -1)) pct -= pct * getAutoAbilityValue(47, -1) / 100;
            const std::int32_t threshold = std::int32_t(std::int64_t(maxHp) * pct / 100);
            if (hp - std::int64_t(amount) <= 0 && hp >= threshold) {
                result.resultFlags |= BattleHitResult::kLastStand;
                amount = hp - 1;
            }
        }
        db::BattleAbilityInfo ability;
        if (testFlag(83) != 0 && testFlag(67) == 0 && !source.abilityLabel.isEmpty() &&
            ability.assign(source.abilityLabel) && ability.isOverKill()) {
            // The total takes the whole amount, while overkillValue takes only what goes beyond
            // the remaining HP: 50 against 30 HP adds 20, or 21 with flag 84. This must come
            // before changeHp because it needs the HP from before the blow.
            overkillTotal = saturate(double(overkillTotal) + amount);
            if (std::int64_t(hp) - amount < 1)
                overkillValue = saturate(double(overkillValue) + amount - hp + (testFlag(84) != 0 ? 1 : 0));
        }
        // A character of this spec cannot push itself below a tenth of its maximum HP. With a
        // maxHp of 1000 and 120 HP left, a self-hit of 50 is cut to 20. At 100 HP or less nothing
        // is left to take, and the flag records that.
        if (result.hasDetail(BattleHitResult::kSelfHit) && amount > 0 && nameIs(currentSpecName, "m961")) {
            const std::int32_t minimum = std::int32_t(double(maxHp) * 0.1);
            if (hp - std::int64_t(amount) < minimum) amount = hp - minimum;
            if (amount < 1) {
                amount = 0;
                result.damage = 0;
                result.detailFlags |= BattleHitResult::kSelfMinimumCut;
            } else {
                result.damage = amount;
            }
        }
        changeHp(-amount);
        if (isGroup0() && amount > 0) {
            // The strength is the lost share of the maximum HP on a scale of 256, so a quarter
            // gives 64.
            if (BattleMain* battle = BattleMain::instance())
                battle->requestControllerFeedback(0, saturate(double(amount) / maxHp * 256.0));
        }
        break;
    }
    }
    if (attacker != nullptr) {
        std::int32_t gain = 0;
        const std::int32_t style = attackStyle(source);
        if (result.exType == 1) gain = amount;
        if (result.exType == 2)
            result.attackerGain = attacker->addQvt(saturate(double(amount) * 100.0), false, false, false, -1) / 100;
        if (result.has(BattleHitResult::kDamaging) && attacker->hasAutoAbility(150, style)) {
            // The rate is in hundredths of a percent and 0.5 rounds the result: a value of 5 on
            // 300 damage gives 15. The target's ability 41 raises the rate by its own percentage.
            // The drain is at least 1, even for a tiny hit.
            double rate = attacker->getAutoAbilityValue(150, style) * 100.0;
            if (hasAutoAbility(41, -1)) rate += rate * (getAutoAbilityValue(41, -1) / 100.0);
            std::int32_t drain = saturate(rate * amount * 0.0001 + 0.5);
            if (drain < 1) drain = 1;
            gain = saturate(double(gain) + drain);
        }
        if (row.isBound() && row.getAddEffKind() == 2) {
            std::uint32_t coef = 0;
            row.getBloodDamageCoef(&coef);
            // The coefficient counts ten-thousandths of the amount and adds to the gain so far:
            // 2500 on 400 damage adds 100.
            if (coef != 0) gain = saturate(double(coef) / 10000.0 * amount + gain);
        }
        if (gain > 0) {
            if (attacker->hasAutoAbility(101, style) && attacker->testFlag(162) != 0)
                gain = saturate((attacker->getAutoAbilityValue2(101, style) + 100) * 0.01 * gain);
            // An attacker with flag 4 or 84 gets no HP back. Otherwise the HP gained replaces any
            // Qvt gain stored in attackerGain above.
            if (attacker->testFlag(4) == 0 && attacker->testFlag(84) == 0) result.attackerGain = attacker->changeHp(gain);
        }
    }
    // If damagePart answers true, kTellBattle makes receiveHit_ ask for the break camera later on.
    if (hitPartSlot >= 1 && damagePart(hitPartSlot, amount)) result.controlFlags |= BattleHitResult::kTellBattle;
}

// Collects the rewards of both sides. The struck character earns Qvt and GP from damage it
// survived, while the attacker's bonuses depend on a kill, the damage type and a broken section.
// The attacker's Qvt and HP are summed first and paid once at the end.
void BattleChara::grantHitRewards_(BattleHitResult& result, BattleDamageSource& source, bool sectionBroke) {
    BattleChara* attacker = BattleMain::getBattleChara(result.attacker);
    const std::int32_t style = attackStyle(source);
    std::int32_t qvtReward = 0, hpReward = 0, otherReward = 0;
    if (sectionBroke && attacker != nullptr) {
        qvtReward = attacker->getAutoAbilityValue(15, style);
        hpReward = attacker->getAutoAbilityValue(289, style);
        if (attacker->hasAutoAbility(273, style)) db::addGp(attacker->getAutoAbilityValue(273, style), -1);
    }
    const bool noDamage = result.damage < 1 ||
                          !(result.has(BattleHitResult::kDamaging) || result.has(BattleHitResult::kStatusLanded)) ||
                          result.damageType == 6 || result.damageType == 7;
    if (!noDamage) {
        if (!result.has(BattleHitResult::kKilled)) {
            // A rate not above 0 on the auto-ability row gives no reward rather than a division by 0.
            const std::int32_t perQvt = getAutoAbilityValue(29, -1);
            // The division drops the remainder before the scaling: 250 damage at a rate of 100
            // gives 2 steps, or 200 units.
            if (hasAutoAbility(29, -1) && perQvt > 0) addQvt(result.damage / perQvt * 100, false, false, false, -1);
            const std::int32_t perGp = getAutoAbilityValue(275, -1);
            if (hasAutoAbility(275, -1) && perGp > 0) db::addGp(result.damage / perGp, -1);
        }
        if (attacker != nullptr) {
            if (result.has(BattleHitResult::kKilled)) {
                qvtReward += attacker->getAutoAbilityValue(12, style);
                hpReward += attacker->getAutoAbilityValue(287, style);
                if (attacker->hasAutoAbility(274, style)) db::addGp(attacker->getAutoAbilityValue(274, style), -1);
            }
            if (result.damageType == 1) {
                // The HP reward is kept in hundredths of a percent, hence the factor of 100. A
                // value of 3 becomes 300 and restores 150 of 5000 maxHp below.
                hpReward += attacker->getAutoAbilityValue(276, style) * 100;
                otherReward = attacker->getAutoAbilityValue(280, style);
            } else if (result.damageType == 2) {
                hpReward += attacker->getAutoAbilityValue(277, style) * 100;
                otherReward += attacker->getAutoAbilityValue(281, style);
            }
        }
    }
    // The return waits until here because the struck character's own rewards above need no
    // attacker.
    if (attacker == nullptr) return;
    if (qvtReward != 0) attacker->addQvt(saturate(double(qvtReward) * 100.0), false, false, false, style);
    if (otherReward != 0 && attacker->testFlag(1) != 0) {
        const std::int32_t current = BattleMain::getCurrentStyleIndex();
        for (std::int32_t s = 0; s < kStyleCount; ++s)
            if (s != current) attacker->changeStyleGauge(saturate(double(otherReward) * 100.0), false, s);
    }
    if (hpReward != 0) attacker->changeHp(saturate(double(attacker->maxHp) * hpReward / 10000.0));
}

void BattleChara::spawnHitGenerateDamageSource_(BattleHitResult& result, BattleDamageSource& source,
                                                const db::BattleDamageSourceInfo& row) {
    if (!row.isBound()) return;
    // A hit on someone other than the source's designated target uses the row's secondary label.
    // An empty label means no follow-up.
    const char* text = result.has(BattleHitResult::kNotDesignatedTarget) ? row.getHitGenerateSub() : row.getHitGenerate();
    if (text == nullptr || text[0] == '\0') return;
    if (BattleMain* battle = BattleMain::instance())
        battle->queueFollowUpDamageSource(source.handle(), handle(), FixedName::fromText(text));
}

}  // namespace vireo::battle
