// Action-state operations and tests of a battle character: the queue cancel that may end an
// action, the crack of a running action, the end of the action state and the start of the
// next, the guard stance, the shortcut clips, the tests other Parts ask, the forced modes and
// the status entry point with its history.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/hit/BattleCharaStatusEffect.h>
#include <app/common/battle/main/BattleCommand.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/battle/main/BattleUiManager.h>
#include <app/common/db/api/DatabaseApi.h>
#include <app/common/db/battle/DatabaseBattleConstants.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/scene/api/SceneApi.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <cstdio>

namespace vireo::battle {

namespace {

// These two values go in as the fourth argument of every reportDebugError call here; the first
// colour marks action-state reports, the second the overflow of shortcut-out clips.
constexpr std::uint32_t kRoleBattleColour = 0x800e;
constexpr std::uint32_t kRolePlannerColour = 0x8013;
constexpr const char* kSource = "src/app/common/battle/BattleChara";
// Caps how many shortcut-out values are written for one action. onShortCutOutClip checks the count
// against it before each write, so raising it also requires shortcutOutValues to be at least that
// long.
constexpr std::int32_t kShortcutOutLimit = 8;

// With a mask of several bits, one set bit is enough to answer true.
bool battleSwitch(std::uint32_t bit) { return (debugOptionWord(kDebugBattleWord) & bit) != 0; }

}  // namespace

// The answer says whether the queue dropped anything, not whether the action ended: flag 6 may be
// cleared while the result is false, and the reverse.
bool BattleChara::cancelAllNoExecuteAbility(std::int32_t reason) {
    const std::int32_t n = abilityQueue.cancelStockAndReserved(reason);
    // Read after the cancel. Flag 6 falls here only if nothing is executing, flag 27 is down and
    // flag 46 is up. Just that one flag is cleared, so anything else endActionState would reset
    // stays as it is.
    if (testFlag(6) != 0 && abilityQueue.executing.count == 0 && testFlag(27) == 0 && testFlag(46) != 0) {
        clearFlag(6);
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattleColour,
                         "BattleChara::cancelAllNoExecuteAbilityでclear(FLAG_ON_ACTION)\n");
    }
    return n > 0;
}

bool BattleChara::interruptAction() {
    // Taken before the steps below, so the result describes the state at entry. Only the battle
    // request depends on it; the name, time-stop and damage-source steps also run for a character
    // with no action.
    const bool result = testFlag(6) != 0;
    BattleMain* battle = BattleMain::instance();
    if (result && battle != nullptr) battle->requestEndOnCrack(handle());
    if (testFlag(57) != 0 && testFlag(82) != 0) {
        if (battle != nullptr && battle->uiManager != nullptr) battle->uiManager->hideAbilityName(handle());
        // Falls even when there is no battle or UI manager, so a later call does not try to hide
        // the same name again.
        clearFlag(57);
    }
    if (getCharaType() == 5 && abilityQueue.getReservedRequestedName(0) == FixedName::fromText("c004_at010_00"))
        abilityQueue.resolveAllRedirects();
    if (testFlag(104) != 0) {
        reportDebugError(nullptr, kSource, __LINE__, kRoleBattleColour, "時間停止技をクラック");
        endTimeStop();
    }
    endOwnDamageSources(1, FixedName{});
    return result;
}

// Works in two layers. The block under flag 7 undoes a started execution: motion bits, statuses,
// guard, channel, button and names. The part below it runs on every call, so a character with flag
// 6 but not flag 7 loses its action flags and motion slots yet keeps its current ability names.
void BattleChara::endActionState() {
    if (testFlag(7) != 0) {
        // Clears bits 8 to 19 and keeps the rest: 0x00123456 becomes 0x00100056.
        motionWord &= ~0x000fff00u;
        for (std::int32_t f : {7, 35, 86, 154, 155}) clearFlag(f);
        param.endNextActionStatusEffects();
        // The result is ignored here; it would only tell whether a guard status was removed.
        leaveGuardStance(0);
        for (std::int32_t f : {60, 65, 158}) clearFlag(f);
        // Must come before setActionButton(255): stopChannel hands the current actionButton to the
        // UI to release its highlight, and after the reset that button number would be lost.
        stopChannel();
        setActionButton(255);
        setActionStyle(255);
        currentAbilityName = FixedName{};
        currentBaseAbilityName = FixedName{};
    }
    clearActionMotionSlots();
    for (std::int32_t f : {6, 39, 27, 47, 131, 161}) clearFlag(f);
    // The special sequence's end goes to the battle with its settlement.
    if (testFlag(162) != 0) clearFlag(162);
}

// Readies the character for a new ability: stale counters, flags and motion slots go first, and
// flag 6 is raised last. Flag 7, which guards the larger half of endActionState, is not set here.
void BattleChara::prepareAbilityStart() {
    abilityQueue.clearExecutedCount();
    // Clears bits 1 to 3 and 8 to 19, then sets bit 0: 0x00123456 becomes 0x00100051. Unlike the
    // mask in endActionState, this one also reaches into the low byte.
    motionWord = (motionWord & ~0x000fff0eu) | 1u;
    setFlag(35);
    for (std::int32_t f : {80, 93, 100, 118, 121}) clearFlag(f);
    // The two previous names survive only if the actor has a nonzero action code and the previous
    // battle state was 14 or 16. An actor with code 0 loses them even after state 14.
    if (battleServices().actorActionCode(sceneObjectHandle) == 0 || (previousBattleState != 14 && previousBattleState != 16)) {
        previousAbilityNames[0] = FixedName{};
        previousAbilityNames[1] = FixedName{};
    }
    clearActionMotionSlots();
    setFlag(6);
}

// Resets what onShortCutOutClip gathers: flags 15 and 16, the motion slot and the count. The
// recorded values are not wiped; with the count at 0 the next clip overwrites them from the start.
// The result is 1 on every call.
std::int32_t BattleChara::clearActionMotionSlots() {
    clearFlag(15);
    clearFlag(16);
    actionMotionSlot = -1;
    reactionMotionSlot = -1;
    shortcutOutCount = 0;
    return 1;
}

// ---- Guard stance. ----

void BattleChara::enterGuardStance(bool secondMode) {
    // Everything in this block happens once per guard. A repeated call while flag 58 is up neither
    // moves guardStamp nor applies the statuses again; it can still add the second mode below.
    if (testFlag(58) == 0) {
        setFlag(58);
        // A new guard: its perfect window starts now and its reward may be given again.
        guardStamp = getBattleTime();
        clearFlag(156);
        if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 142, "BattleChara::enterGuardStance", 7, 1);
        // Each listed auto ability the character has becomes a status named after its number, so
        // kind 175 gives "aab175". Kind 171 passes its value as it is and the others negate it: a
        // value of 20 goes in as 20 for 171 and as -20 for 175.
        for (std::int32_t kind : {171, 175, 176, 177, 178, 179, 180, 185, 186}) {
            if (!hasAutoAbility(kind, -1)) continue;
            const std::int32_t v = getAutoAbilityValue(kind, -1);
            char text[17];
            std::snprintf(text, sizeof text, "aab%d", int(kind));
            // Receives the new status's id but is not kept. leaveGuardStance picks what to remove
            // by the kEndsWithGuard flag, not by id.
            std::int32_t id = -1;
            param.applyStatusEffect(&id, FixedName::fromText(text), kind == 171 ? v : -v, handle(), FixedName{}, 14,
                                    false);
        }
    }
    if (secondMode) setFlag(59);
}

// With no guard up, passThrough comes back unchanged, so a caller can choose its own answer for
// that case. Otherwise the result is 1 if at least one status was removed and 0 if none was.
std::int32_t BattleChara::leaveGuardStance(std::int32_t passThrough) {
    if (testFlag(58) == 0) return passThrough;
    clearFlag(58);
    // The second mode belongs to the guard and falls with it; left up, it would keep
    // shouldRestartReserved active after the stance ended.
    clearFlag(59);
    if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 142, "BattleChara::leaveGuardStance", 7, 0);
    bool removed = false;
    for (BattleCharaStatusEffect* s = param.statusList().head; s != nullptr;) {
        // Read before the removal, because the node may no longer be usable or linked afterwards.
        BattleCharaStatusEffect* next = s->next;
        if ((s->flags & BattleCharaStatusEffect::kEndsWithGuard) != 0) {
            param.removeStatusEffect(s, 1, 1, FixedName{}, false);
            removed = true;
        }
        s = next;
    }
    return removed ? 1 : 0;
}

// Answers true only in the second guard mode, and then when nothing is reserved or the first
// reserved ability differs from the one started last. Reserving the same ability again therefore
// gives false.
bool BattleChara::shouldRestartReserved() const {
    if (testFlag(59) == 0) return false;
    return abilityQueue.reserved.count == 0 || abilityQueue.getReservedAbilityName(0) != lastStartedBaseName;
}

// ---- Shortcut clips. ----

void BattleChara::onShortCutInClip(std::int32_t value) {
    // Camera event 18 (flags 23 and 44) goes out once the battle cameras exist.
    if (value == 16) setFlag(45);
}

void BattleChara::onShortCutOutClip(std::int32_t value) {
    // Raised for every clip, whatever its value. The motion slot below is stricter: it needs the
    // leader, a running channel, flag 158 down and the value 16.
    setFlag(15);
    if (testFlag(1) != 0 && testFlag(153) != 0 && testFlag(158) == 0 && value == 16) {
        setFlag(16);
        actionMotionSlot = 16;
    }
    // The first eight values are stored in order. A ninth is only logged, and the count stays at 8
    // until clearActionMotionSlots resets it.
    if (shortcutOutCount < kShortcutOutLimit) {
        shortcutOutValues[shortcutOutCount++] = std::int16_t(value);
    } else {
        reportDebugError(nullptr, kSource, __LINE__, kRolePlannerColour, "ショートカットアウトクリップが%d回以上呼ばれました。",
                         int(kShortcutOutLimit));
    }
}

// ---- Tests. ----

bool BattleChara::canTakeNewAction(bool strict) const {
    // A strict caller gets true in states 0 and 1 alone. Otherwise the other listed states also
    // qualify while the character is cancellable, and state 14 additionally needs an empty pending
    // queue.
    switch (getBattleState()) {
        case 0:
        case 1:
            return true;
        case 14:
            return !strict && abilityQueue.getPendingCount(false) == 0 && isCancellable();
        case 19:
        case 20:
        case 22:
        case 24:
            return !strict && isCancellable();
        default:
            return false;
    }
}

bool BattleChara::isCancellable() const {
    // Flag 97 masks the actor's cancel bit, but flag 61 overrides both: with 97 and 61 set
    // together the answer is still true.
    return (testFlag(97) == 0 && battleServices().actorCancelBit(sceneObjectHandle)) || testFlag(61) != 0;
}

// The listed action codes lock the character only until it becomes cancellable, so the result can
// change while the code stays the same.
bool BattleChara::isInLockedMotion() const {
    switch (battleServices().actorActionCode(sceneObjectHandle)) {
        case 512:
        case 528:
        case 544:
        case 545:
        case 560:
        case 561:
            return !isCancellable();
        default:
            return false;
    }
}

// Statuses 26 and 52 and flag 150 block recovery outright. During an action, flag 28 permits it
// even with abilities reserved, while flag 39 permits it only with none. Outside an action, an
// empty reservation list is enough.
bool BattleChara::canRecoverQvt() const {
    if (statusActive(26) || statusActive(52) || testFlag(150) != 0) return false;
    const bool nothingReserved = abilityQueue.reserved.count == 0;
    if (testFlag(6) != 0) return testFlag(28) != 0 || (testFlag(39) != 0 && nothingReserved);
    return nothingReserved;
}

bool BattleChara::isStopped() const {
    // Shares statuses 26 and 52 with canRecoverQvt but tests flag 149, not 150, and applies to
    // group 0 alone.
    return isGroup0() && (statusActive(26) || statusActive(52) || testFlag(149) != 0);
}

bool BattleChara::isDebugInvincible() const {
    // Tested first and returned at once: a player-group character with flag 0 follows the PC
    // switch, and the member switch has no effect on it.
    if (testFlag(0) != 0) return battleSwitch(kDebugMutekiPcSwitch);
    if (isPlayerGroup()) return battleSwitch(kDebugMutekiMemberSwitch);
    return isEnemyGroup() && battleSwitch(kDebugMutekiEnemySwitch);
}

bool BattleChara::turnsWithoutAi() const {
    // Flag 0 and either forced mode (38 or 137) rule this out, even while the debug switch that
    // stops the AI is on.
    return testFlag(0) == 0 && testFlag(38) == 0 && testFlag(137) == 0 &&
           (battleSwitch(kDebugAiStopSwitch) || testFlag(53) != 0);
}

bool BattleChara::isAbilityBlocked(const db::BattleAbilityInfo& ability) const {
    if (!ability.isBound()) return false;
    // Each seal hits only its own sort of ability: flag 63 the first, flag 64 the second, and
    // statuses 26 or 52 or flag 143 the third. A sealed character can still use abilities outside
    // the matching sort.
    const bool sealed = (testFlag(63) != 0 && ability.isTargetPain()) || (testFlag(64) != 0 && ability.isTargetFoge()) ||
                        ((statusActive(26) || statusActive(52) || testFlag(143) != 0) && ability.isQvtAbility());
    // Flag 169, flag 120 or a value of at least 100 in parameter 11 lifts every seal: at 99 the
    // ability stays blocked, at 100 it passes.
    return sealed && testFlag(169) == 0 && testFlag(120) == 0 && param.getValue(11, kLayerValue) < 100;
}

bool BattleChara::isOutrankedBy(std::int32_t level) const {
    if (testFlag(159) != 0) return false;
    const db::BattleAbilityInfo current(currentAbilityName);
    // Equal levels do not outrank: a current level of 3 gives way to 4 but not to 3. With no bound
    // current ability there is nothing to outrank, so the answer is false.
    if (!current.isBound() || std::int32_t(current.getLevel()) >= level) return false;
    const std::int32_t state = getBattleState();
    // In these four states a higher level is not enough; the current ability must also have a
    // replacement for argument 1. forceLanding treats the same states as airborne.
    const bool launched = state == 15 || state == 17 || state == 21 || state == 23;
    return !launched || current.hasReplaceAbility(1);
}

// Asks in two stages whether using the row would achieve something. One useful extra effect
// settles it as true; if none is found, the row's type decides, mostly by whether the resource it
// restores is below its maximum.
bool BattleChara::wouldBenefitFrom(const db::BattleDamageSourceInfo& row) const {
    if (!row.isBound()) return false;
    auto carries = [&](bool cure) {
        for (const BattleCharaStatusEffect* s = param.statusList().head; s != nullptr; s = s->next) {
            // Locked statuses do not count, so a character carrying nothing but locked ones gains
            // nothing from a cure or dispel.
            if ((s->flags & BattleCharaStatusEffect::kLocked) != 0) continue;
            if (cure ? s->row.canCure() : s->row.canDispel()) return true;
        }
        return false;
    };
    for (std::int32_t slot = 0; slot < 8; ++slot) {
        const std::uint32_t id = row.getExEff(slot);
        bool answer = false;
        // Effects 106 and 105 need a curable or dispellable status, and 125 needs the named status
        // to be present. Any other nonzero id counts as useful by itself, and 0 is passed over. A
        // slot that does not help never ends the loop.
        if (id == 106) answer = carries(true);
        else if (id == 105) answer = carries(false);
        else if (id == 125) answer = param.findStatusEffect(row.getExEffStMod(slot)) != nullptr;
        else answer = id != 0;
        if (answer) return true;
    }
    // A healing row of type 6 at full hp gives false here, yet the whole test is still true if one
    // of its extra effects already matched above.
    switch (row.getType()) {
        case 6:
        case 7:
            return hp < maxHp;
        case 8:
            return !isQvtFull();
        case 10:
            return db::getGp() < db::getMaxGp();
        case 0:
            return false;
        default:
            return true;
    }
}

// ---- Forced modes, channel and the leader's fields. ----

void BattleChara::setForcedAi(bool on) {
    // Besides skipping needless work, this keeps the two mode setters from looping: each switches
    // the other off, and a switch-off call does not call back.
    if (on == (testFlag(38) != 0)) return;
    if (on) {
        // The two forced modes exclude each other, so flag 38 is raised only after flag 137 is
        // down. controlledOrder is zeroed on entering this mode, not on leaving it.
        setSecondForcedMode(false);
        for (std::uint8_t& b : controlledOrder) b = 0;
        setFlag(38);
    } else {
        clearFlag(38);
    }
}

void BattleChara::setSecondForcedMode(bool on) {
    if (on == (testFlag(137) != 0)) return;
    if (on) {
        setForcedAi(false);
        setFlag(137);
    } else {
        clearFlag(137);
    }
}

void BattleChara::stopChannel() {
    if (testFlag(153) == 0) return;
    // Cleared at once, so a second call returns above and the auto abilities are re-armed one time
    // per channel. The re-arming applies to every character; only the button release is limited to
    // the leader.
    clearFlag(153);
    // The leader's button was highlighted for the channel; it goes back to its plain look.
    if (testFlag(1) != 0) {
        BattleMain* battle = BattleMain::instance();
        if (BattleUiManager* ui = battle != nullptr ? battle->uiManager : nullptr) ui->releaseButton(actionButton);
    }
    rearmKind198AutoAbilities();
}

void BattleChara::setActionButton(std::uint8_t value) {
    // The member is a signed byte, so the 255 passed by endActionState is stored as -1. Calls on
    // anyone but the leader are ignored.
    if (testFlag(1) != 0) actionButton = std::int8_t(value);
}

void BattleChara::setActionStyle(std::uint8_t value) {
    if (testFlag(1) != 0) actionStyle = value;
}

void BattleChara::setActionCostAdjust(std::int16_t value) {
    if (testFlag(1) != 0) actionCostAdjust = value;
}

std::int32_t BattleChara::getExecutingStyleIndex() const {
    return testFlag(1) != 0 ? abilityQueue.getExecutingStyleIndex() : -1;
}

// ---- Lifecycle steps. ----

void BattleChara::releaseRegisteredParam() {
    // -1 means no status is registered. The id is reset after removal, so repeated calls are
    // harmless.
    if (registeredParamId == -1) return;
    param.removeStatusEffectById(registeredParamId, 1);
    registeredParamId = -1;
}

void BattleChara::settleAfterEvent(bool toIdle) {
    // Flag 4 takes precedence over toIdle and leads to state 18. With the flag down and toIdle
    // false, the current state is left alone.
    if (testFlag(4) != 0) setActionState(18, true);
    else if (toIdle) setActionState(0, true);
}

// Cancels the queue and removes the registered status along with the state change.
// settleAfterEvent changes only the state and brings neither back.
void BattleChara::enterEventState() {
    setActionState(43, true);
    abilityQueue.cancelAll(0);
    releaseRegisteredParam();
}

void BattleChara::setSharedGaugeMode(bool on) {
    if (on) {
        // The refill comes before flag 148 goes up, so it still runs with the mode off. Leaving
        // the mode drops targeted reservations, also before the flag changes.
        refillForSharedGauge();
        setFlag(148);
        if (sceneObjectHandle >= 0) scene::api::PostCommand(sceneObjectHandle, 146, "BattleChara::setSharedGaugeMode", 16, 0);
    } else {
        abilityQueue.dropTargetedReserved();
        clearFlag(148);
    }
}

// ---- Status entry point. ----

std::int32_t BattleChara::applyStatusByName(std::int32_t* outId, std::int32_t* outCheck, const FixedName& name,
                                            std::int32_t duration, std::int32_t extra, std::int32_t time,
                                            std::int32_t source, const FixedName& sourceAbility, std::int32_t mode,
                                            bool locked, float scale) {
    std::int32_t id = -1;
    // Written before the refusal below, so outId reads -1 for a character with flag 4. outCheck is
    // not touched on that path and keeps the caller's own value.
    if (outId != nullptr) *outId = -1;
    if (testFlag(4) != 0) return -1;
    StatusEffectRequest request;
    request.name = name;
    request.duration = duration;
    request.extra = extra;
    request.time = time;
    request.source = source;
    request.sourceAbility = sourceAbility;
    request.applyMode = mode;
    request.locked = locked;
    request.scale = scale;
    std::int32_t check = 0;
    param.applyStatusEffectChain(&id, &check, request);
    // Delivered even when no status was applied, so a caller can read the check although the id is
    // -1.
    if (outCheck != nullptr) *outCheck = check;
    if (outId != nullptr) *outId = id;
    if (id != -1) {
        db::StatusEffectInfo row;
        const std::int32_t g = row.assign(name) ? row.getSystemIndex() : 0;
        // Indexes 20 to 54 map to bits 0 to 34: index 20 sets bit 0 and index 54 sets bit 34. That
        // exceeds 32 bits, hence the 64-bit one being shifted. Indexes outside the range leave the
        // history unchanged.
        if (g >= 20 && g <= 54) statusHistory |= std::uint64_t(1) << (g - 20);
        // Runs after every successful application, with 0 if the name has no row.
        addDropBonusOnStatus(g);
    }
    return id;
}

// ---- Spec script events. ----

void BattleChara::callScriptEvent11(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d) {
    // Events 11 and 12 are sent only with flag 52 up; event 12 then answers 0 without it.
    // callScriptEventValue makes no such test, so its callers must decide for themselves.
    if (testFlag(52) == 0) return;
    const std::int32_t values[4] = {a, b, c, d};
    battleServices().callSpecScriptEventValues(specScriptPath, 11, handle(), values, 4);
}

std::int32_t BattleChara::callScriptEvent12(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (testFlag(52) == 0) return 0;
    const std::int32_t values[3] = {a, b, c};
    return battleServices().callSpecScriptEventValues(specScriptPath, 12, handle(), values, 3);
}

std::int32_t BattleChara::callScriptEventValue(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c,
                                               std::int32_t d) {
    const std::int32_t values[4] = {a, b, c, d};
    return battleServices().callSpecScriptEventValues(specScriptPath, event, handle(), values, 4);
}

std::int32_t BattleChara::fireScriptEvent(std::int32_t event, const BattleScriptValue& a1, const BattleScriptValue& a2,
                                          const BattleScriptValue& a3, const BattleScriptValue& a4) {
    // Only kinds 1 and 3 pass their integer; any other kind reaches the script as 0 in its own
    // position, so later arguments do not shift.
    const auto word = [](const BattleScriptValue& v) { return v.kind == 1 || v.kind == 3 ? v.asInt() : 0; };
    return callScriptEventValue(event, word(a1), word(a2), word(a3), word(a4));
}


void BattleChara::completeRetire() {
    // Raised before the battle is looked up, so the character counts as retired even when no
    // battle exists. The command further down goes out only with flag 134 up, carrying the handle
    // first and zeros in the other three operands.
    setFlag(33);
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    battle->setCharaActive(handle(), false);
    if (testFlag(134) == 0) return;
    BattleCommandOperands ops;
    ops.op[0] = BattleCommandValue::integer(handle());
    for (std::int32_t i = 1; i < 4; ++i) ops.op[i] = BattleCommandValue::integer(0);
    battle->postImmediateCommand(73, 1, ops);
}

void BattleChara::onForcedTargetStatus(std::int32_t source, bool on) {
    // A character with flag 0 gets no forced AI target. The window notice below depends on flag 34
    // alone, so it can still go out for that character.
    if (testFlag(0) == 0) ai.setForcedTarget(source, on);
    if (testFlag(34) != 0) {
        BattleMain* battle = BattleMain::instance();
        if (battle != nullptr && battle->uiManager != nullptr) battle->uiManager->notifyTargetWindow(on ? 1 : 0, 0);
    }
}

void BattleChara::clearMoveInput() {
    moveInput[0] = moveInput[1] = 0.0f;
    clearFlag(12);
    clearFlag(13);
}

// Clears the stored input as well as stopping the object; with the input left in place, it would
// still ask for movement.
std::int32_t BattleChara::stopMoving() {
    clearMoveInput();
    return std::int32_t(scene::api::StopObjectMove(sceneObjectHandle));
}

void BattleChara::forceLanding() {
    const std::int32_t state = getBattleState();
    const bool airState = state == 15 || state == 17 || state == 21 || state == 23;
    // A settled actor outside the four air states needs no landing. In an air state the landing
    // goes ahead even if the actor already looks settled.
    if (!airState && isActorSettled()) return;
    if (sceneObjectHandle != -1) {
        Varn::Kiva::Engine::Math::Matrix44 m;
        if (battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) {
            const BattleMain* battle = BattleMain::instance();
            // Replaces only the height in the translation row, so the actor drops straight down
            // with its facing and horizontal position kept. Without a battle the ground counts as
            // 0.
            m.row[3].y = battle != nullptr ? battle->groundLevel() : 0.0f;
            scene::api::WarpObject(sceneObjectHandle, m, 1);
        }
        scene::api::StopObjectTurn(sceneObjectHandle);
        scene::api::StopObjectMove(sceneObjectHandle);
        postActorCommand_(109, 0, 0);
        postActorCommand_(115, 0, 0);
    }
    // Reached without a scene object too, so the battle state changes even when there was nothing
    // to warp or stop.
    setActionState(24, true);
}

void BattleChara::placeAtTargetPoint(const db::BattleAbilityInfo& ability, std::int32_t target) {
    const BattleChara* t = target != -1 ? BattleMain::getBattleChara(target) : nullptr;
    if (t == nullptr) return;
    Varn::Kiva::Engine::Math::Vector from, point;
    getPosition(&from);
    const std::uint32_t kind = ability.isBound() ? ability.getKind() : 0;
    // Kinds 4 and 5 search with mask 64, kinds 12 and 13 with 255, and the rest, including an
    // unbound ability, with 32. As bits, 255 contains both of the others.
    const std::int32_t mask = kind == 4 || kind == 5 ? 64 : kind == 12 || kind == 13 ? 255 : 32;
    // The scene offers no nearest point of a collision shape yet: the target's position stands
    // in for it.
    if (!t->getAimPointFrom(&point, from, mask)) t->getPosition(&point);
    if (sceneObjectHandle != -1) scene::api::SetActorMainPartTarget(sceneObjectHandle, 0, point);
}

void BattleChara::cleanUpAfterBattle() {
    setMovementHeld(false);
    if (testFlag(149) != 0) {
        // Zeroed ahead of endOverheat, which therefore runs with no amount left; the ratio is set
        // to zero after it returns.
        overheatAmount = 0;
        endOverheat();
        overheatRatio = 0.0f;
    }
    const BattleMain* battle = BattleMain::instance();
    // The motion reset below is for the player group, and only in cost-return mode 1 with battle
    // flag 11 down. An actor whose action code is 0 is skipped as well.
    if (battle == nullptr || !isPlayerGroup() || battle->getCostReturnMode() != 1 || battle->flag(11)) return;
    if (sceneObjectHandle == -1 || battleServices().actorActionCode(sceneObjectHandle) == 0) return;
    scene::api::PostCommand(sceneObjectHandle, 142, "BattleChara::cleanUpAfterBattle", 2, 0);
    battleServices().setActorMotionLayer(sceneObjectHandle, 2, false);
}

void BattleChara::applyPropSpanValue(float value) {
    if (testFlag(1) == 0 || sceneObjectHandle == -1) return;
    // The current style must allow action props; otherwise the value is dropped without being
    // stored for later.
    if (!db::isActionPropAllowed(BattleMain::getCurrentStyleIndex())) return;
    scene::SceneApiCall call;
    call.object = sceneObjectHandle;
    call.number = 99;
    call.call = "BattleChara::applyPropSpanValue";
    call.reals[0] = value;
    scene::api::PostCommand(call);
}

void BattleChara::stopAirMovement() {
    // Flag 91 makes this a one-time step: further calls do nothing until it is cleared. It is
    // raised at the end even if no command was posted, as for a character without a scene object.
    if (testFlag(91) != 0) return;
    // An actor of placement kind 2 keeps its own air movement.
    if (sceneObjectHandle != -1 && battleServices().actorPlacementKind(sceneObjectHandle) != 2) {
        const db::BattleConstants constants;
        scene::SceneApiCall fall;
        fall.object = sceneObjectHandle;
        fall.number = 114;
        fall.call = "BattleChara::stopAirMovement";
        // Command 114 carries the upward and downward air-attack gravity constants and is posted
        // ahead of command 113.
        fall.reals[0] = constants.getAirAtkGUp();
        fall.reals[1] = constants.getAirAtkGDown();
        scene::api::PostCommand(fall);
        scene::api::PostCommand(sceneObjectHandle, 113, "BattleChara::stopAirMovement");
    }
    setFlag(91);
}

}  // namespace vireo::battle
