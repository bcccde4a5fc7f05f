// A battle character: one combatant, made in the character pool by
// BattleMain::createBattleChara and known everywhere else by its handle. This file holds its
// identity (kind, group and side, letter, related characters), its action state and its flag
// block; the parameters, abilities and scene presence come with the code that fills them.
#pragma once
#include <app/common/battle/ai/BattleAi.h>
#include <app/common/battle/script/BattleApi.h>
#include <app/common/battle/ability/BattleCharaAbilityQueue.h>
#include <app/common/battle/chara/BattleCharaAugurInfo.h>
#include <app/common/battle/hit/BattleCharaBreak.h>
#include <app/common/battle/chara/BattleCharaEffect.h>
#include <app/common/battle/chara/BattleCharaExMoveControl.h>
#include <app/common/battle/script/BattleCharaScript.h>
#include <app/common/battle/chara/BattleCharaHandle.h>
#include <app/common/battle/chara/BattleCharaMain.h>
#include <app/common/battle/chara/BattleCharaParam.h>
#include <app/common/battle/chara/BattleCharaStyleParam.h>
#include <app/common/battle/main/BattleDamagePopup.h>
#include <app/common/battle/hit/BattleHitResult.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/chara/BattleVoiceTimer.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <app/common/db/battle/DatabaseBattleCharaSpec.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <app/common/db/battle/DatabaseBattleState.h>
#include <app/common/db/chara/DatabaseCharaHandle.h>

#include <cstddef>
#include <optional>

namespace vireo::db {
class AugurInfo;
}

namespace vireo::battle {

constexpr std::int32_t kBattleCharaFlagCount = 176;

// One entry of the learned ability and auto-ability tables, sorted by name for lookup. It
// holds no pointer, so its size is the same on every target.
struct LearnedAbilityEntry {
    FixedName name;
    std::uint8_t sourceSlot = 0;
    std::uint8_t bytes[3] = {};
    std::uint32_t word = 0;
};
static_assert(sizeof(LearnedAbilityEntry) == 24, "learned ability entries are 24 bytes");
// Battle time stamps start this long ago, so elapsed-time tests pass at once.
constexpr std::int32_t kBattleStampLongAgo = 0x20000000;

// What the battle main object creates a character from: group, standing position (bit 7: no
// party member), database character, spec name and the information flags (bit 0 create the
// scene object, bit 3 clear sets flag 92, bit 4 quiet entry, flag 76).
// One entry of an action-property span clip: a slot or AI-value index, a state name and the
// values on entering and on leaving.
struct ActionPropSpanData {
    std::int32_t index = 0;
    FixedName stateName{};
    std::int32_t enterValue = -1;
    std::int32_t leaveValue = -1;
};

struct BattleMemberInfo {
    std::int32_t group = 0;
    std::int32_t standingPosition = 0;
    db::DatabaseCharaHandle databaseChara;
    FixedName specName{};
    std::uint32_t flags = 0;
};

// One entry of the battle's cast: the member record and the entry's flags (bit 0 main enemy).
struct BattleCastEntry {
    BattleMemberInfo member;
    std::uint32_t entryFlags = 0;
};

class BattleDamageSource;
struct BattleAugurRecord;

// One row of "r_bt_ab_rep", read field by field from its four little-endian words: the
// replacement type (5 and 6 break replacements, 10 the battle's stored name), the category it
// offers for, its priority (smaller tried first) and three conditions (kind 0 none).
struct AbilityReplaceRow {
    struct Condition {
        std::int32_t kind = 0;
        std::int32_t x = 0;
        std::int32_t y = 0;
    };
    std::int32_t type = 0;
    std::int32_t category = 0;
    std::int32_t priority = 0;
    Condition conditions[3];
    static AbilityReplaceRow read(const std::uint8_t* record);
};
struct AbilityReplaceCandidate {
    AbilityReplaceRow row;
    std::int32_t id = -1;
    const std::uint8_t* record = nullptr;
};
// The type of a "r_bt_ab_rep" row by its id; -1 without the sheet or the row.
std::int32_t abilityReplaceRowType(std::int32_t id);
// Candidates [l, r] by priority, smaller first; equal priorities keep this quicksort's order.
void sortReplaceCandidates(AbilityReplaceCandidate* candidates, std::int32_t l, std::int32_t r);

// One more broken part in the play statistics; past fifty the achievement is asked for.
void countPartBreak();
// The battle script's notice of a popup over a character: damage, heal and miss numbers are
// notices 4, 5 and 10 with the value; other kinds tell nothing.
void reportPopupToBattleScript(BattleMain* battle, const BattleDamageSource& source, std::int32_t chara,
                               std::int32_t kind, std::int32_t value);

// A damage source the executing ability's action (or a clip) asks for: the API's request
// record (a kind value and a name, "?" first for a template completed from the executing
// ability).
using BattleRuntimeDsRequest = BattleRuntimeDamageSourceRequest;

// The data record of an action clip event as the character reads it: A (its low 16 bits are
// also read alone), a name and three more values.
struct BattleClipData {
    std::int32_t a = 0;
    FixedName name{};
    std::int32_t b = 0;
    std::int32_t c = 0;
    std::int32_t d = 0;
};

class BattleChara : public BattleObject {
public:
    BattleChara();
    // Gives the database character back: its flag bit 2 clears and its battle handle reads -1.
    ~BattleChara() override;
    BattleChara(const BattleChara&) = delete;
    BattleChara& operator=(const BattleChara&) = delete;

    // Sounds without position of the gauge: the per-frame update brought the ability in hand
    // within reach (full, or one more queued ability covered), the overheat gauge set from its
    // computed amount, and the overheat's time run out.
    static constexpr FixedName qvtFullSound{"magic_qvtfull"};
    static constexpr FixedName qvtSound{"magic_qvt"};
    static constexpr FixedName qvtSound2{"magic_qvt2"};
    // The effect of the character's appearance.
    static constexpr FixedName effectName{"v07e451622eb417"};

    // ---- BattleObject slots. ----
    void queryInfo(BattleScriptValue& out, std::int32_t kind, const BattleScriptValue& index,
                   const BattleScriptValue& value) override;
    std::int32_t getHandle() const override { return handle(); }
    BattleChara* asBattleChara() override { return this; }

    // ---- Identity. ----
    std::int32_t getCharaType() const { return std::int8_t(charaType); }
    // The kind from the spec's 6-bit column; a value above 20 is a data fault: reported and read
    // as 0.
    void setCharaTypeFromSpec(std::int32_t specKind);
    // Binds the spec row and takes the identity it gives (kind and rank); false, changing
    // nothing else, when no row has that name. The rest of the spec comes with the set-up.
    bool applySpecIdentity(const FixedName& specName);
    std::int32_t getBattleState() const { return std::int8_t(battleState); }
    std::int32_t getLetterIndex() const { return letterIndex; }
    void setLetterIndex(std::int32_t index) { letterIndex = std::int8_t(index); }
    // 255 while flag 9 (no letter) is set.
    std::int32_t getDisplayLetterIndex() const { return testFlag(9) ? 255 : letterIndex; }
    std::int32_t getLockTarget() const { return lockTarget; }
    std::int32_t getActionTarget() const { return actionTarget; }
    // The AI work's targets: the fallback when lockTarget is -1 or not hostile, and its second.
    std::int32_t getTargetHandle() const { return ai.targetHandle(); }
    std::int32_t getAiSecondTargetHandle() const { return ai.secondTargetHandle(); }

    // ---- Position word: signed 4-bit fields read with sign extension. ----
    std::int32_t getStandingPosition() const { return signedField(0); }
    std::int32_t getHomePosition() const { return signedField(4); }
    std::int32_t getGroup() const { return signedField(8); }
    std::int32_t getPartySlot() const { return signedField(12); }
    std::int32_t getElementIndex() const { return signedField(16); }
    std::int32_t getPartKind() const { return std::int32_t(positionWord >> 20 & 0xfu); }
    std::int32_t getPartNumber() const { return signedField(24); }
    void setGroup(std::int32_t group) { setField(8, group); }
    void setPartySlot(std::int32_t slot) { setField(12, slot); }
    void setElementIndex(std::int32_t index) { setField(16, index); }
    // The raw part-kind field; setPartKind is the spec set-up's operation.
    void setPartKindField(std::int32_t kind) { setField(20, kind); }
    void setPartNumber(std::int32_t number) { setField(24, number); }
    // Bits 0-3 and, with alsoHome, bits 4-7.
    void setStandingPosition(std::int32_t position, bool alsoHome);

    // ---- Groups and sides. ----
    bool isPlayerGroup() const { return getGroup() == 0 || getGroup() == 3; }
    bool isEnemyGroup() const { return getGroup() == 1 || getGroup() == 5 || getGroup() == 7; }
    bool isGroup0() const { return getGroup() == 0; }
    bool isGroup2() const { return getGroup() == 2; }
    bool isGroup0or2() const { return getGroup() == 0 || getGroup() == 2; }
    bool isGroup1or5() const { return getGroup() == 1 || getGroup() == 5; }
    bool isGroup6or7() const { return getGroup() == 6 || getGroup() == 7; }
    bool isGroup0AndNotKind19() const { return getGroup() == 0 && getCharaType() != 19; }
    bool isOnSideOfGroup(std::int32_t group) const;
    // The constant group tables, this character's group the row, the other's the column. False
    // for -1, for either group none, and for a handle gone stale (reported).
    bool isHostileTo(std::int32_t other) const;
    bool isAllyOf(std::int32_t other) const;
    // The same tables by group (false for a group outside 0..7), for callers that hold both
    // characters already.
    static bool groupsHostile(std::int32_t row, std::int32_t column);
    static bool groupsAllied(std::int32_t row, std::int32_t column);
    bool isPartKind1() const { return getPartKind() == 1; }
    bool isPartKind2() const { return getPartKind() == 2; }
    bool isPartKind3() const { return getPartKind() == 3; }
    bool isPartKind0or1() const { return getPartKind() <= 1; }

    // ---- Related characters: each holder counts on the held character. ----
    void setLastAttacker(std::int32_t handle) { setRelated(lastAttacker, handle); }
    void setOverkillAttacker(std::int32_t handle) { setRelated(overkillAttacker, handle); }
    void setReactionSource(std::int32_t handle) { setRelated(reactionSource, handle); }
    void setLockTargetHandle(std::int32_t handle) { setRelated(lockTarget, handle); }
    std::int32_t incrementHeldByCount() { return ++heldByCount; }
    std::int32_t decrementHeldByCount() { return --heldByCount; }

    // ---- Action state: the only writers of battleState, previousBattleState and stateStep. ----
    // The current state unchanged when state is the current one and not forced.
    std::int32_t setActionState(std::int32_t state, bool force);
    void setActionSubStep(std::int32_t step);
    // Milliseconds of battle time since the state and the sub-step began.
    std::int32_t stateElapsedMs() const;
    std::int32_t subStepElapsedMs() const;

    // ---- Flags: flag n is bit n % 8 of byte n / 8; callers pass constants below 176. ----
    std::int32_t testFlag(std::int32_t n) const { return flagBlock[n >> 3] >> (n & 7) & 1; }
    void setFlag(std::int32_t n) { flagBlock[n >> 3] = std::uint8_t(flagBlock[n >> 3] | 1u << (n & 7)); }
    void clearFlag(std::int32_t n) { flagBlock[n >> 3] = std::uint8_t(flagBlock[n >> 3] & ~(1u << (n & 7))); }

    // The display name: the spec's shown name (displayName; the spec row's name while it is
    // empty), followed by the letter ('A' + letterIndex) for characters outside the player's
    // side without flag 9. Always terminated within size.
    void formatDisplayName(char* buffer, std::size_t size) const;

    // ---- Hit points and Qvt (the parameters' own block comes with the parameters). ----
    std::int32_t getHp() const override { return hp; }
    std::int32_t getMaxHp() const { return maxHp; }
    // ---- Hit points (BattleCharaHp.cpp). ----
    // The maximum stays at least 1; hit points follow it down.
    void setMaxHp(std::int32_t value);
    // Clamped to minHp..maxHp (heldHp within 0..maximum while flag 67 holds the hit points);
    // the fraction restarts. quiet refreshes the band without its notices and thresholds,
    // snapshot takes the fill ratio.
    void setHp(std::int32_t value, bool quiet = false, bool snapshot = false);
    // A signed change within the lowest (minHp, 0 while the battle ignores it) and the
    // maximum; an open overkill window holds 1 hit point (force passes it). The change
    // applied; 0 for a loss in the battle's no-damage mode.
    std::int32_t changeHp(std::int32_t amount, bool force = false);
    // Regeneration and poison from parameter 2 over a frame of ms gauge milliseconds, in
    // hundredths carried by hpFraction.
    void regenerate(std::int32_t ms);
    // What a status's kind does to the character when it is added and removed (reason 8: the
    // countdown ran out). Both answer 0.
    std::int32_t onStatusAdded(const BattleCharaStatusEffect& status, std::int32_t reason);
    std::int32_t onStatusRemoved(const BattleCharaStatusEffect& status, std::int32_t reason);
    // Invincible, or a developer invincibility option covers the character's side.
    bool isDamageInvincible() const;
    // The affinity class of an element: 0 normal, 1 weak, 2 halved, 3 strongly resisted,
    // 4 immune, 5 absorbed; 0 while flag 117 hides an element the information record has not
    // opened (nothing sets flag 117 yet).
    std::int32_t getElementAffinity(std::int32_t element) const;
    // Percent of the maximum rounded up, 1..99 between empty and full.
    std::int32_t getHpPercentCeil() const;

    // ---- Death, revival and overkill (BattleCharaDeath.cpp). ----
    // 0 once dead (or already dead), else the spec script's veto value.
    std::int32_t die(std::int32_t killer, bool playMotion, std::int32_t dropArg);
    // 1 when a dead character lives again, else 0 (always 0 in the no-damage mode).
    std::int32_t revive(std::int32_t reviver, bool keepMotion, std::int32_t notice);
    // Once (flag 139) for a defeated enemy: its money (unless the player holds auto ability
    // 286) and, for a kill from the player's side, its GP (unless the player holds 285).
    void giveDefeatRewards();
    // The automatic revival: alive again with the share of the revival source (10 % without
    // one), which is then launched on the character.
    void autoRevive();
    // Windows nest; closing the last one carries out a held death. Whether a window stays open.
    bool setOverkillWindow(bool open);
    void setSharedOverkillWindow(bool open, std::int32_t target);
    // Breakable part slot 1..8: true when this damage destroyed it.
    bool damagePart(std::int32_t slot, std::int32_t damage);
    std::uint8_t overkillNesting = 0;
    std::int32_t overkillTotal = 0;
    std::int32_t overkillValue = 0;
    std::int32_t hpBeforeKill = 0;
    std::int32_t deathStamp = 0;

    // ---- Reaction states and forced actions (BattleCharaReaction.cpp). Each entry ends the
    // running action first; the reaction states are entered with force, so a second hit
    // restarts them. ----
    std::int32_t enterDamageReaction(const BattleHitResult& hit, std::int32_t reaction);
    std::int32_t enterDamageNoMotion(const BattleHitResult& hit);
    std::int32_t enterLaunched(bool keep);
    void enterBreakReaction();
    // The reaction of a hit the frame update settles: 1 while the death motion is skipped, a
    // keep value above 99 as it is, else a launch or damage reaction 1.
    std::int32_t chooseDamageReaction();
    std::int32_t forceActionClip(const FixedName& clip, std::int32_t slot);
    std::int32_t forceCurrentAbility(std::int32_t slot);
    std::int32_t forceAbility(const FixedName& name, std::int32_t target, std::int32_t slot);
    void forceAbilityInState(const FixedName& name, std::int32_t target, std::int32_t state);
    std::int32_t executeForcedAbility();
    // forceAbility at the lock target, marked as forced by a cinematic (flag 162).
    void forceAbilityAfterReset(const FixedName& name);
    void retire(bool request, bool extra);
    std::int32_t cancelToIdle();
    // On: this character and its partner are held in overkill windows (the character itself is
    // invincible) while every other joined character except the player returns to idle.
    void setAggressiveSequence(bool on, std::int32_t partner);
    std::int32_t damageReactionStamp = 0;
    std::uint8_t forcedCount = 0;
    std::int32_t aggressivePartner = -1;

    // ---- Hit reception (BattleCharaHitDamageSource.cpp and its steps). ----
    // One hit of the source on this character: the outcome (0 nothing, 1 evaded or blocked,
    // 2 landed, 3 guarded). section may be null; it is read only during the call.
    std::int32_t hitDamageSource(BattleDamageSource& source, std::int32_t hitNumber, std::uint8_t callerCode,
                                 const Varn::Kiva::Engine::Math::Vector& contact,
                                 const Varn::Kiva::Engine::Math::Vector& contact2, const BattleHitSection* section);
    // The same into a record the caller keeps.
    std::int32_t receiveHit_(BattleHitResult& result, BattleDamageSource& source, std::int32_t hitNumber,
                             std::uint8_t callerCode, const Varn::Kiva::Engine::Math::Vector& contact,
                             const Varn::Kiva::Engine::Math::Vector& contact2, const BattleHitSection* section);
    void acceptHit_(BattleHitResult& result, BattleDamageSource& source, const db::BattleDamageSourceInfo& row);
    bool checkHitImmunity_(BattleHitResult& result, const db::BattleDamageSourceInfo& row);
    // Evade and counter (BattleCharaHitEvade.cpp): the reaction ability of a successful roll
    // goes to the result; an avoided hit answers outcome 1.
    void checkEvadeAndCounter_(BattleHitResult& result, BattleDamageSource& source,
                               const db::BattleDamageSourceInfo& row);
    bool checkAutoEvade_(const BattleDamageSource& source, const db::BattleDamageSourceInfo& row) const;
    bool tryEvade_(FixedName& reaction, const BattleDamageSource& source, const db::BattleDamageSourceInfo& row);
    bool tryCounter_(FixedName& reaction, const BattleDamageSource& source, const db::BattleDamageSourceInfo& row);
    bool tryReaction_(FixedName& reaction, const db::BattleDamageSourceInfo& row, bool counter);
    void guardHit_(BattleHitResult& result, BattleDamageSource& source, const db::BattleDamageSourceInfo& row);
    void applyHitDamage_(BattleHitResult& result, BattleDamageSource& source, const db::BattleDamageSourceInfo& row,
                         std::int32_t amount);
    void grantHitRewards_(BattleHitResult& result, BattleDamageSource& source, bool sectionBroke);
    void spawnHitGenerateDamageSource_(BattleHitResult& result, BattleDamageSource& source,
                                       const db::BattleDamageSourceInfo& row);
    // Status slots of a hit (BattleCharaHitStatus.cpp).
    void checkStatusEffectHit_(BattleHitResult& result, BattleDamageSource& source,
                               const db::BattleDamageSourceInfo& row, std::int32_t hitNumber);
    bool rollHitStatusEffects_(BattleHitResult& result, BattleDamageSource& source, std::int32_t hitNumber);
    void applyHitStatusEffects_(BattleHitResult& result, BattleDamageSource& source,
                                const db::BattleDamageSourceInfo& row);
    // 1..4 or -2 applied, -3 refused and recorded, -4 not applied (also for a slot that did not
    // land); outId receives the new status's id or -1.
    std::int32_t applyStatusEffectFromHit_(std::int32_t* outId, std::uint32_t id, const db::BattleDamageSourceInfo& row,
                                           std::int32_t slot, const db::StatusEffectInfo& record, bool landed,
                                           BattleDamageSource& source, std::int32_t applyMode,
                                           BattleHitResult& result);
    std::int32_t computeBaseDamage_(BattleHitResult& result, BattleDamageSource& source, std::int32_t hitNumber);
    std::int32_t computeFinalDamage_(BattleHitResult& result, BattleDamageSource& source,
                                     const db::BattleDamageSourceInfo& row, std::int32_t hitNumber, float base,
                                     bool computeBase, std::int32_t breakAnswer);
    FixedName lastHitAbility{};
    FixedName lastHitRow{};
    // The struck section of the hit being received (0 the body).
    std::uint8_t hitPartSlot = 0;

private:
    // The common start of reactions, forced actions and the retire.
    void tearDownAction_(bool keep, bool notify);
    // A forced entry during the character's own time-stop technique ends the technique.
    void guardTimeStop_(bool ability);
    void setForcedMotionSlot_(std::int32_t slot);
    // The spec scripts' hit events: the struck character's (16) and the attacker's (17).
    void notifyHitScripts_(const BattleHitResult& result, BattleDamageSource& source, std::uint32_t mask);
    // On revival: the statuses of the style's unfired revival auto abilities, once each.
    void applyRevivalStatuses_();
    // The body this character is registered with as a section; null when it is none.
    BattleChara* registeredBody() const;
    // On a revived main body: its dead sections come back through the part revival.
    void restoreDeadSections_();
    // The camera's events of a hit by the ability the battle follows.
    void reportHitEvents_(const BattleHitResult& result, const BattleDamageSource& source);
    // A one-shot effect of the hit reception on the character's scene object.
    void playHitEffect_(const char* effect);
    bool replaceConditionHolds_(const AbilityReplaceRow::Condition& condition, const FixedName& key, std::int32_t a,
                                std::int32_t b, bool useCurrent) const;
    std::int32_t estimateReplaceDamage_(const FixedName& key, const BattleChara& target, std::int32_t a,
                                        std::int32_t b) const;
    // The signed horizontal angle from this character's forward axis to other, radians.
    float angleTo_(const BattleChara& other) const;
    bool turnsHeld_() const;
    float flatAngleTo_(const BattleChara& target) const;
    // The frame update's states and their actor commands (BattleCharaMain.cpp).
    bool stepActionState_();
    bool updateIdle_();
    bool updateIdleMove_();
    // The approach (BattleCharaMainApproach.cpp): the choice, the turn, the move and the step
    // back to the action position.
    bool updateToAction_(bool revenge);
    bool updateRotToTarget_();
    bool updateMoveToActionPosRequest_();
    bool updateMoveToActionPos_();
    bool updateBackStepToActionPos_();
    // The target is lost: the steered character takes its fallback target and approaches again
    // (in state 8 it turns again instead); otherwise the action is dropped.
    bool retarget_();
    // The next reserved ability outranks the current one.
    bool nextOutranksCurrent_() const;
    // The lost-target, nothing-executing and interrupted checks that open the turn, the move
    // and the step back; nothing when the state goes on.
    std::optional<bool> approachBroken_(std::uint32_t (*stop)(std::int32_t), bool interruptible);
    // The ability action (BattleCharaMainAction.cpp): start, motion, jump, end and the jump's end.
    bool updateActionRequest_();
    bool updateActionMotion_();
    bool updateJumpAttackAction_();
    bool updateActionEnd_();
    bool updateWaitJumpAttackEnd_();
    bool startAbility_(bool jump);
    // The camera events of the first frame of the motion (states 14 and 15).
    void sendMotionStartCameraEvents_();
    // A queued ability may follow now through the current action's shortcut-out clips; the
    // link's motion slots become the action's, so the chained ability plays at them.
    bool hasFollowUp_();
    bool wantsStepBack_(bool afterJump) const;
    void setChainedActionCount_(std::int32_t n) {
        motionWord = (motionWord & ~0x0000f000u) | (std::uint32_t(n) & 0xfu) << 12;
    }
    void setStartRoute_(std::int32_t route) { motionWord = (motionWord & ~0xfu) | (std::uint32_t(route) & 0xfu); }
    bool updateDead_();
    bool updateSlam_();
    bool updateBlast_();
    bool updateForceAction_();
    bool updateBattleEndAction_();
    void standbyCamArts_();
    void sendCameraEvent_(std::int32_t event) const;
    bool belowGround_(float* level) const;
    bool liftToGround_();
    void postActorCommand_(std::int32_t number, std::int32_t a, std::int32_t b) const;
    void postActorReal_(std::int32_t number, float value) const;
    void setActorAction_(std::int32_t code) const;
    void resetMotionChannels_(bool dead) const;
    void postMoveDirection_(const Varn::Kiva::Engine::Math::Vector& direction, float speed) const;

public:
    std::int32_t guardStamp = -kBattleStampLongAgo;

    // ---- Style auto abilities (the leader's only; others answer 0 or false). A style of -1
    // is the battle's current one; a style that resolves outside 0..2 answers 0 or false. ----
    bool hasAutoAbility(std::int32_t kind, std::int32_t style) const;
    std::int32_t getAutoAbilityValue(std::int32_t kind, std::int32_t style) const;
    std::int32_t getAutoAbilityValue2(std::int32_t kind, std::int32_t style) const;
    // Changes one style's gauge within 0..its maximum; spend marks the character as having
    // spent gauge, otherwise a drain adds to the style's spent total. Reaching the maximum
    // re-arms the style's kind-172 auto abilities. A style that resolves outside 0..2 changes
    // nothing.
    void changeStyleGauge(std::int32_t delta, bool spend, std::int32_t style);
    // channelTime restarts; the current style's kind-198 auto abilities may fire again.
    void rearmKind198AutoAbilities();
    std::unique_ptr<BattleCharaStyleParam> styleParam;
    // The learned tables, allocated by the set-up and freed with the character.
    std::uint16_t learnedCount = 0;
    std::uint16_t learnedCapacity = 0;
    std::uint16_t learnedAutoCount = 0;
    std::uint16_t learnedAutoCapacity = 0;
    std::unique_ptr<LearnedAbilityEntry[]> learnedAbilities;
    std::unique_ptr<LearnedAbilityEntry[]> learnedAutoAbilities;
    // One Qvt gauge per style, in ten-thousandths of a Qvt point.
    struct StyleGauge {
        std::int32_t value = 0;
        std::int32_t max = 0;
        std::int32_t ratePerSecond = 0;
        std::int32_t spentThisAction = 0;
        std::int32_t spentBeforeFrame = 0;
    };
    StyleGauge styleGauges[kStyleCount];
    bool spentGauge = false;

    // ---- Lifecycle (BattleCharaLifecycle.cpp). ----
    // Joins (1) or leaves (0) the battle; nonzero when flag 2 changed.
    std::int32_t setJoined(std::int32_t joined);
    // setJoined, then for a body-part parent the same for each of its seven children.
    std::int32_t setJoinedWithParts(std::int32_t joined);
    void onBattleStart();
    // Binds the database character this battle character stands for: its record holds this
    // character's handle until the destructor. With createIfMissing the database character's
    // scene object (made by the battle when it has none) is bound and placed for the battle.
    void attachDatabaseChara(const db::DatabaseCharaHandle& chara, bool createIfMissing);
    // ---- Set-up (BattleCharaSetup.cpp). ----
    // The battle member's registration: flags, standing position (party members), the leader's
    // style set, the database character, the learned tables and the entry kind.
    void registerBattleMember(const BattleMemberInfo& info);
    // The set-up from a spec that every creation (type -1) and spec change (0..6) runs; false
    // when the name has no row.
    bool applySpec(const FixedName& specName, std::int32_t type, std::int32_t arg);
    // A body part under parent: its own database character "#bt.<slot>.<part>" (made here and
    // released with the character), the parent's group, the part spec and its abilities. The
    // part's binding to its parent and its scene object come with the body-part code. False
    // when the database character cannot be made or the spec has no row.
    bool setupAsPart(const BattleChara& parent, std::int32_t partNumber, const FixedName& partSpec, std::int32_t arg);
    bool ownsDatabaseChara = false;
    void learnSpecAbilities();
    // Into the learned abilities, else the learned auto abilities; 0 (reported) for a name
    // that is neither, or when its table is full.
    std::int32_t learnAbility(const FixedName& name, std::int32_t sourceSlot);
    // Allocates the learned tables (any earlier ones go).
    void allocateLearnedTables(std::int32_t abilities, std::int32_t autoAbilities);
    void sortLearnedTables();
    // The spec script's resource path ("btl/charaspec/<script>", else the downloadable-content
    // path of the spec); false, with an empty path, when neither is loaded or a path does not
    // fit.
    static bool findSpecScriptPath(char* out, std::size_t size, const char* specName, const char* script);
    FixedName currentSpecName{};
    FixedName requestedSpecName{};
    char specScriptPath[64] = {};
    std::int32_t startHp = 0;
    std::int32_t ratioHp = 0;
    std::int32_t ratioMaxHp = 0;
    std::int32_t ratioQvt = 0;
    std::int32_t ratioMaxQvt = 0;
    float overheatRatio = 0.0f;
    std::int32_t overheatAmount = 0;
    std::int32_t levelOffset = 0;
    std::int32_t qvtRecoveryBase = 0;

    // ---- Qvt gauge (BattleCharaQvt.cpp): qvt and the maximum in hundredths, the style
    // gauges in ten-thousandths; gaugeMs is the frame after the time scale. Neither update
    // locks or allocates. ----
    void updateQvt(std::int32_t gaugeMs);
    void updateStyleGauges(std::int32_t gaugeMs);
    // Stops a continuous ability by its chain kind; 2 when none ran.
    std::int32_t endContinuousAbility();
    // The leader's per-style gauges are in use ("style_qvt").
    bool inStyleQvtMode() const;
    // Nothing is paid: flag 20, or the controlled character under "pc_qvt_infinity".
    bool isQvtFree() const;
    // Qvt in whole points: the style gauge (-1 the current one) for the leader in style mode,
    // else qvt rounded to nearest.
    std::int32_t getQvtUnits(std::int32_t style = -1) const;
    bool isQvtFull() const;
    // The recovery of a character that is not the leader, hundredths per second.
    float getQvtRecoveryVelocity() const;
    // Takes the fill snapshot that keeps the ratio when the maximum changes.
    void refreshQvtCache();
    // ---- Gauge readings, overheat, HP bands and seals (BattleCharaGauge.cpp). ----
    // The current style gauge in hundredths for the leader in style mode, else qvt.
    std::int32_t getQvtHundredths() const;
    // Whole percent of the current style gauge in style mode, else of the Qvt snapshot.
    std::int32_t getQvtPercent() const;
    // Clamped to 0..maximum; the snapshot follows.
    void setQvt(std::int32_t hundredths);
    // Entering the shared gauge: any overheat ends and every gauge is full.
    void refillForSharedGauge();
    // The overheat of an overdrawn payment (the shortfall in hundredths): the amount to drain
    // is sized by "fQvtOhCoef" and "fQvtOhBase"; counted as "battle.qvtOverheat".
    void startOverheat(std::int32_t shortfall);
    // Drains the overheat at "fQvtOhVel" of the maximum per second (held while stopped by
    // status 26 or 52); at 0 it ends with a full gauge.
    void updateOverheat(std::int32_t ms);
    void endOverheat();
    // The colour class of the hit points: 0 none, 1 danger .. 4, 5 full.
    std::int32_t getHpBand() const { return std::int32_t(reactionWord >> 16 & 0xfu); }
    std::int32_t updateHpBand(bool quiet);
    std::int32_t getActivityMode() const { return std::int32_t(reactionWord >> 4 & 0xfu); }
    void setActivityMode(std::int32_t mode);
    void setStopSeal(bool on);
    void setPhysicalSeal(bool on);
    void setMagicSeal(bool on);
    void setReviveSeal(bool on);
    void setCommandsWithheld(bool enabled);
    // An amount in hundredths as whole points, the hundredths carried to the next amount; the
    // carry stays within 16 bits (it saturates rather than wrapping into a heal).
    std::int32_t splitHpAmount(std::int32_t amount);
    // Flag 116 (a one-shot break end) answers true once. The break records come with the break.
    bool isBreakEndReady();
    // A player-side character's HUD row by standing position (none for a negative one):
    // cleared and filled with its identity and maxima, then refreshed.
    void registerHudRow();
    // A player-side character tells the party HUD its maximum hit points (what 1; 1 when its
    // row took them, 0 without a row); other kinds answer what - 1, and 0 off the player side.
    std::int32_t notifyHud(std::int32_t what, std::int32_t value);
    // Hit points, gauges (the overheat amount while it runs; flag 74 shows the change at once)
    // and the battle time into the row; without gauges the row keeps the ones it shows.
    void refreshHudRow(bool gauges = true);
    // A player-side character's hit points into its row, after each change of them.
    void refreshHudHp();
    // The row's gauge maximum becomes maxQvt, unless the row shows the style gauges.
    void refreshHudGaugeMaximum();
    // The HUD's command buttons: released goes back to its plain look, highlighted lights up.
    void switchHudButton(std::int32_t released, std::int32_t highlighted);
    // The active statuses in the parameters' order (by time left) as icons: as a target only
    // with flag 34, else for the player side, flag 34 or force; the row gets them with its
    // slot, the target view with flag 34 or force. Always 0.
    std::int32_t sendStatusIcons(bool asTarget, bool force);
    // While the target view is open (and battle flag 26 clear): its battle time and icons.
    void refreshTargetView();
    void refreshTargetViewAll();
    // Bits 4-7 the activity mode (1 normal, 0 stopped), bits 16-19 the HP band.
    std::uint32_t reactionWord = 0x00050010u;
    std::int16_t hpFraction = 0;
    // The gauge sound of the controlled character (qvtFullSound), counted in gaugeSoundCount.
    void playGaugeSound();
    std::int32_t gaugeSoundCount = 0;
    // Whether a status kind is active; kinds outside the status table read as inactive.
    bool statusActive(std::int32_t kind) const;

    // ---- Action-state operations and tests (BattleCharaAction.cpp). ----
    // Clears the stock and cancels the reserved entries; a character left in action with
    // nothing executing after a hand-chosen target leaves the action. True when any went.
    bool cancelAllNoExecuteAbility(std::int32_t reason);
    // The crack of a running action; whether the character was in action (flag 6).
    bool interruptAction();
    void endActionState();
    void prepareAbilityStart();
    void markActionRunning() { setFlag(7); }
    std::int32_t clearActionMotionSlots();
    void enterGuardStance(bool secondMode);
    std::int32_t leaveGuardStance(std::int32_t passThrough);
    bool shouldRestartReserved() const;
    void onShortCutInClip(std::int32_t value);
    void onShortCutOutClip(std::int32_t value);
    bool canTakeNewAction(bool strict) const;
    bool isCancellable() const;
    bool isInLockedMotion() const;
    bool canRecoverQvt() const;
    bool isStopped() const;
    bool isDebugInvincible() const;
    bool turnsWithoutAi() const;
    bool isAbilityBlocked(const db::BattleAbilityInfo& ability) const;
    bool isOutrankedBy(std::int32_t level) const;
    bool wouldBenefitFrom(const db::BattleDamageSourceInfo& row) const;
    bool isPlayerSideRetired() const { return isPlayerGroup() && testFlag(31) != 0; }
    bool isForcedAi() const { return testFlag(38) != 0 || testFlag(137) != 0; }
    void setForcedAi(bool on);
    void setSecondForcedMode(bool on);
    void stopChannel();
    void setActionButton(std::uint8_t value);
    void setActionStyle(std::uint8_t value);
    void setActionCostAdjust(std::int16_t value);
    std::int32_t getExecutingStyleIndex() const;
    void releaseRegisteredParam();
    void settleAfterEvent(bool toIdle);
    void enterEventState();
    void setSharedGaugeMode(bool on);
    // The full status entry point: the chain of the named status with every argument.
    std::int32_t applyStatusByName(std::int32_t* outId, std::int32_t* outCheck, const FixedName& name,
                                   std::int32_t duration, std::int32_t extra, std::int32_t time, std::int32_t source,
                                   const FixedName& sourceAbility, std::int32_t mode, bool locked, float scale);
    // The spec script's events: 11 and 12 only while it is loaded (flag 52), any event without
    // that test.
    void callScriptEvent11(std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    std::int32_t callScriptEvent12(std::int32_t a, std::int32_t b, std::int32_t c);
    std::int32_t callScriptEventValue(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c,
                                      std::int32_t d);
    // An event the battle hands every live character: the spec script's event with the
    // values as integers (a float truncated, an empty value 0).
    std::int32_t fireScriptEvent(std::int32_t event, const BattleScriptValue& a1, const BattleScriptValue& a2,
                                 const BattleScriptValue& a3, const BattleScriptValue& a4);
    std::uint32_t motionWord = 0;
    std::int8_t actionMotionSlot = -1;
    std::int8_t reactionMotionSlot = -1;
    std::int16_t shortcutOutValues[8] = {};
    std::int8_t shortcutOutCount = 0;
    std::int16_t actionCostAdjust = 0;
    std::uint8_t controlledOrder[16] = {};
    // The base name of the current ability, the two before it, and of the one that started last.
    FixedName currentBaseAbilityName{};
    FixedName previousAbilityNames[2] = {};
    FixedName lastStartedBaseName{};

    // ---- Ability requests, targets and execution (BattleCharaAbility.cpp). ----
    // Into the queue (button: the entry's target byte); nonzero when the queue took it.
    std::int32_t pushAbility(const FixedName& name, std::int32_t tag, std::int32_t viewKind, std::int32_t button,
                             std::int32_t style, bool forced, std::int32_t costAdjust, std::int32_t itemSlot);
    std::int32_t pushAbilityAt(const FixedName& name, std::int32_t target, std::int32_t viewKind);
    std::int32_t pushAbilityLocked(const FixedName& name, std::int32_t target, std::int32_t viewKind);
    std::int32_t reserveQueuedAbilities();
    // Carries out one ability: continuation runs it as part of the queue's chain, chained as a
    // chain input of the current one (no cost, no name window, the start stamp kept).
    void executeAbility(const FixedName& name, std::int32_t target, bool approach, bool continuation, bool chained);
    // The chosen action of an executed ability on the actor (a body part's on its body); an
    // empty name starts none and sets flag 80.
    void playAbilityMotion_(const FixedName& motion, std::uint32_t kind, bool approach, bool chained);
    // Nonzero when the queue held entries.
    std::int32_t endAction(bool keep, bool notify);
    void setActionTarget(std::int32_t handle);
    std::int32_t setLockTarget(std::int32_t handle, bool manual);
    bool canInterrupt(const FixedName& name) const;
    std::int32_t payStanceCost();
    // Once an action (flag 111): marks the action's first damage source and, in states 14, 15
    // and 30, pays an unpaid cost of an ability without a button.
    void onFirstDamageSource(BattleDamageSource& source);
    // Takes the AI's second target: turns to it when idle, or (retarget) makes it the action
    // target during an action. 1 when a target was taken.
    std::int32_t autoTarget(bool retarget);
    // The Qvt the queue may reserve against: the maximum while Qvt is free.
    std::int32_t offeredQvtUnits() const;
    // The queue reserves what that Qvt pays for.
    void offerQvtToQueue() { abilityQueue.reserve(offeredQvtUnits()); }
    FixedName forcedAbilityName{};
    FixedName repeatAbilityName{};
    FixedName stanceName{};
    std::int32_t abilityStartMarker = 0;
    std::int32_t abilityStartStamp = 0;
    std::int32_t repeatStamp = 0;
    std::int32_t chainStamp = 0;
    // The name window the HUD was asked for (milliseconds; the HUD does not draw it yet).
    std::int32_t nameWindowMs = 0;

    // ---- Ability payment (with the queue, BattleCharaAbilityQueue.cpp). ----
    // Pays the current ability: Qvt (skipGauge leaves the gauge), items or GP by its kind, then
    // the queue finishes the execution unless flag 27 keeps it open.
    void payAbilityCost(bool skipGauge);

    // ---- Ability routines (BattleCharaAbilityRoutine.cpp). ----
    // Changes the gauge by amount hundredths; the change applied (0 in style mode).
    std::int32_t addQvt(std::int32_t amount, bool allowDebt, bool markInstant, bool allowOverheat, std::int32_t style);
    // Appends to a learned table; 0 (false) without a row or with the table full (reported).
    std::int32_t addLearnedAbility(const LearnedAbilityEntry& entry);
    bool addLearnedAutoAbility(const LearnedAbilityEntry& entry);
    // Milliseconds per Qvt point at the recovery velocity; 0 without recovery.
    std::int32_t getMsPerQvtUnit() const;
    // The character's own form of an ability name into out (empty when it has none); out.
    FixedName* resolveAbilityName(FixedName* out, const FixedName& name) const;
    // An enemy's hit points by difficulty and, for a spec that does not opt out, the day's
    // factor, for a spec given by name.
    static std::int32_t scaleEnemyHpBySpecName(std::int32_t h, const FixedName& specName);
    // A status and its sub-status chain by row name (duration -1 unlimited): the id, -1 when
    // none was added (always for a dead character). Statuses 20..54 enter statusHistory.
    std::int32_t applyStatusEffectByName(std::int32_t* outId, const FixedName& name, std::int32_t duration,
                                         std::int32_t source, const FixedName& sourceAbility, std::int32_t mode,
                                         bool locked, float scale);
    // The same by system status number; -1 (reported) for a number the sheet has no row for.
    std::int32_t applyStatusByIndex(std::int32_t* outId, std::int32_t number, std::int32_t duration,
                                    std::int32_t time, std::int32_t source, const FixedName& sourceAbility,
                                    std::int32_t mode, bool locked);
    // The executed ability's own status (and the button's guard value).
    void applyAbilityStatus(const FixedName& ability);
    // Hit-point thresholds of the current style's kinds 71..82, each entry once.
    void runHpThresholdAutoAbilities();
    // Kind 172 of the style left: fires below its value + 1 whole points.
    void runStyleGaugeAutoAbilities(std::int32_t style);
    // The two status names of a listed entry's row, for its second value in seconds.
    void applyListedStatuses(const ListedAutoAbility& item);
    // The bonus in percent points the auto abilities of the source's style give a new damage
    // source against target: the action bonuses, single-target and all-target effects 108 and
    // 109, the reach effects 110 and 111, and the ability's chain bonus under flag 154.
    std::int32_t getDamageSourceBonus(const BattleDamageSource& source, std::int32_t target) const;
    // The attacker's rewards of a landed hit: the hit's result flags and damage, the source's
    // row and flags, and the struck character. Qvt for effects 13, 28 and 41 (marked instant);
    // an element enchant ends on a target that resists its element; achievement 37 for the
    // leader's hit of at least "iTrpDamage".
    void grantDealtHitRewards(const db::BattleDamageSourceInfo& row, std::uint32_t sourceFlags,
                              std::uint32_t resultFlags, std::int32_t damage, std::int32_t struckHandle);
    // Bad statuses the character carries.
    std::int32_t getNegativeStatusCount() const;
    std::int32_t registeredParamId = -1;
    // Bit g - 20 for every status of number g (20..54) that was applied.
    std::uint64_t statusHistory = 0;

    // ---- Item drops of a defeated character (BattleCharaDrop.cpp). ----
    // Rolls the spec's five drop entries once at defeat, with a trace on the debug print;
    // whether any item dropped.
    bool rollItemDrops();
    // One entry; firstRare is cleared by the first rare item, which plays the rare effect.
    bool rollItemDrop(const db::BattleCharaSpecDrop& entry, std::int32_t index, bool& firstRare);
    // The event conditions (kinds 3, 4 and 7): each qualifying event adds the entry's bonus.
    void addDropBonusOnBreak(std::int32_t level);
    void addDropBonusOnStatus(std::int32_t status);
    void addDropBonusOnHit(std::uint32_t elements);
    // The defeat conditions (kinds 1, 2, 5, 6, 8, 9, 10, 11), before rollItemDrops.
    void addDropBonusOnDefeat(std::uint32_t elements);
    // Breakable-part slots whose part hit points are 0 or less.
    std::int32_t countDestroyedBreakableParts() const;
    // Per entry, the condition bonus in 1/10000 (wraps at 16 bits; kept while the character lives).
    std::uint16_t dropConditionBonus[5] = {};
    // Elements the character was hit with, bit per element.
    std::uint32_t hitElementHistory = 0;

    // ---- Battle voice (BattleVoiceTimer.cpp). ----
    // Creates the timer (state 0) once; characters of the enemy side have none.
    void createVoiceTimer();
    void setVoiceTrigger(std::int32_t trigger);
    // To this character's timer, else the target's, else the attacker's (both must be live).
    void recordDamageFrom(std::int32_t target, std::int32_t attacker, std::int32_t damage);
    // -1 without a timer.
    std::int32_t getVoiceState() const;
    std::unique_ptr<BattleVoiceTimer> voiceTimer;

    FixedName currentAbilityName{};
    FixedName lastAbilityName{};
    std::int32_t qvtDebt = 0;
    std::int32_t recoveryTime = 0;
    // The style and button the current action was started from (255 and -1 none).
    std::uint8_t actionStyle = 255;
    std::int8_t actionButton = -1;
    // Set when an ability took the whole gauge.
    bool wholeGaugeSpent = false;

    // Before the battle destroys the character: every target and tracked handle is given up.
    void releaseFromBattle();

    // ---- Update entry (BattleCharaUpdate.cpp): once per battle frame, joined characters
    // only. gaugeMs is 0 while the battle freezes the gauges. ----
    void update(std::int32_t actionMs, std::int32_t gaugeMs);
    // The character's time scale: the battle's global scale while flag 22 is set, else its
    // scene object's speed (1.0 without a scene object).
    float timeScale() const;
    // The leader's kind-198 auto abilities of the current style fire once when channelTime
    // reaches their first value in frames.
    void fireTimedAutoAbilities();
    std::int32_t timedAutoAbilitiesFired = 0;
    // The AI's step when it drives the character (else its request is dropped), then the move
    // input: cleared, and the pad's left stick for the character the pad steers.
    void updateAiAndPad_(bool stopped, std::int32_t act);

    // With a party member: the style calculation's values of the member for style go into the
    // parameters, all but 1, 3, 9, 11 and 12. Nothing without a member.
    void applyStyleParameters(std::int32_t style);

    // Holds (or releases) the character's scene object: scene command 98 with on, once per
    // change; nothing without a scene object.
    void setSceneHold(bool on);
    bool sceneHeld() const { return sceneHeld_; }

    // ---- Queries (BattleCharaQuery.cpp). ----
    // The displayed hit points: heldHp while flag 67 is set, else hp.
    std::int32_t getDisplayedHp() const { return testFlag(67) != 0 ? heldHp : hp; }
    // Percent of the maximum in single precision: 100 only when full, 1..99 otherwise, 0 at 0.
    std::int32_t getHpPercent() const;
    // The maximum Qvt (parameter 3's effective value), and the same through the struck part.
    std::int32_t getQvtMax() const;
    std::int32_t getQvtMaxForPart() const;
    void setQvtRecoveryBase(std::int32_t value) { qvtRecoveryBase = value; }
    // The parameters' status records: one of the row name, its time left (0 when absent), and
    // the counters of positive statuses and of enchants.
    bool hasStatusEffectNamed(const FixedName& name) const;
    std::int32_t getStatusRemainingTimeByName(const FixedName& name) const;
    std::int32_t getPositiveStatusCount() const;
    std::int32_t getEnchantCount() const;
    bool removeStatusEffectByName(const FixedName& name, std::int32_t reason) {
        return param.removeStatusEffectByName(name, reason);
    }
    std::int32_t getEnduranceValue(std::int32_t kind) const { return param.getEnduranceValue(kind); }
    // The spec's own resistance to a status kind (0 without a spec or for an unknown kind).
    std::int32_t getSpecStatusResistance(std::int32_t kind) const;
    // The clip's hit marks: flags 170 and 171.
    bool hasClipFlag170() const { return testFlag(170) != 0; }
    bool hasClipFlag171() const { return testFlag(171) != 0; }
    BattleCharaAbilityQueue& getAbilityQueue() { return abilityQueue; }
    // The character's own handle, which its AI work takes as its owner.
    void setSelfHandle(std::int32_t handle);
    // Flag 30 is the invulnerable bit the scripts set and clear.
    static constexpr std::int32_t kInvulnerableFlag = 30;
    bool isInvincible() const { return testFlag(kInvulnerableFlag) != 0 || testFlag(172) != 0; }
    bool isDead() const { return testFlag(4) != 0; }
    bool isJoined() const { return testFlag(2) != 0; }
    bool isJoinedAlive() const { return testFlag(2) != 0 && testFlag(4) == 0; }
    std::int32_t skipsDeathMotion() const { return testFlag(169) != 0 ? 1 : testFlag(120); }
    // The combined resistance to a status kind, percent 0..100.
    std::int32_t getStatusResistance(std::int32_t kind) const;
    // Below 90 the level offset is added, staying below 90; 90 and above are kept as they are.
    void setKeepValue(std::int32_t value);
    // A parameter's effective value in hundredths, with the per-row adjustments.
    std::int32_t getEffectiveParameter(std::int32_t row, bool usePart, bool useBase, std::int32_t base) const;
    // Milliseconds left of a status kind; 0 for none or a kind outside the table.
    std::int32_t getStatusRemainingTime(std::int32_t kind) const;
    // The countdown of status 31 or 32 in "iDeathCountDim" units; -1 without either.
    std::int32_t getDeathCountdown() const;
    // Whether target selection may pick this character.
    bool isSelectableTarget(bool allowDeadPlayer, bool allowGroup7) const;
    // The physical seals (63, 95, 143) hold "u1TgPain" abilities, the magic ones (64, 95, 143)
    // "u1TgFoge" abilities.
    bool isAbilitySealed(const db::BattleAbilityInfo& ability) const;
    void setMinHp(std::int32_t value) { minHp = value; }
    void snapshotHpRatio() { ratioHp = hp, ratioMaxHp = maxHp; }
    std::int32_t getQvtDebtUnits() const { return roundHundredths(qvtDebt); }
    float getParamFloat(std::int32_t row) const { return param.getRatio(row); }
    // Row 16 + element at the ratio layer, truncated to a whole number.
    std::int32_t getElementResistanceRatio(std::int32_t element) const {
        return std::int32_t(param.getRatio(16 + (element & 7)));
    }
    std::int32_t getValueWithoutKind7(std::int32_t row) const {
        return roundHundredths(param.computeValueWithoutKind7(row));
    }
    bool hasStatusEffect(std::int32_t kind) const { return param.checkStatusEffect(kind); }
    // Bit 0 HP band 2, bit 1 band 1, bit 2 status 27, bit 3 status 31 or 32.
    std::int32_t getStatusSummary() const;
    std::int32_t getLinkHandle(std::int32_t index) const { return index == -1 ? -1 : linkHandles[index]; }
    void setLeaderFlag(bool on) {
        on ? setFlag(1) : clearFlag(1);
        abilityQueue.setUncheckedReserve(on);
    }
    void setHudHidden(bool on) { on ? setFlag(34) : clearFlag(34); }
    void setFlag40(bool on) { on ? setFlag(40) : clearFlag(40); }
    void setFlag73(bool on) { on ? setFlag(73) : clearFlag(73); }
    // The battle's elapsed time in milliseconds (0 without a battle).
    static std::int32_t getBattleTime();
    // The spec's keep value through setKeepValue (nothing without a spec row).
    void resetKeepValue();
    // The spec's "i16StEfEndRecSpd", else "iStEfUpSpeed" for groups 0 and 2 and
    // "iStEfEndEnmRec" for the rest.
    std::int32_t getEnduranceRecoverySpeed() const;
    // Battle command 73 (the character leaves the scene) with no delay; nonzero when posted.
    std::int32_t requestVanish();
    // The camera art this character owns (flag 23) ends: priority 2 under flag 108, else 5.
    void cancelOwnCamArts() const;
    // Flag 21, and scene command 98 with it on a change.
    void setAiBlocked(bool on);
    // The queue's cost limit from the maximum Qvt through the struck part, in whole points (the
    // parameter's whole units are hundredths of a point, as parameter 3's own recompute reads them).
    void syncQueueQvtLimit();
    // Parameter 3's base layer, raw hundredths, then the row again.
    void setMaxQvt(std::int32_t value) { param.setRawAndRecompute(3, value, kLayerBase); }
    // Rows 16..23 of a skin (kind 1) or breakable part (any other kind) in slot 0..7 over that
    // spec's element value as base, in whole units; -1 for another row.
    std::int32_t getPartSpecResistance(std::int32_t row, std::int32_t kind, std::int32_t slot) const;
    // While flag 117 hides element data: whether the information record has not opened it yet.
    bool isElementHidden(std::int32_t element) const;
    // 100 while the element is hidden, else the spec base.
    std::int32_t getVisibleSpecBase(std::int32_t index) const;
    // A keep-bonus hit in a damage state: "iKeepBonusPc" on the player's side, else
    // "iKeepBonusZako" (no boss grade is defined for characters, so none takes "iKeepBonusBoss").
    void addKeepBonus();
    std::int32_t getKeepBonus() const { return damageKeepBonus; }
    void resetKeepBonus() { damageKeepBonus = 0; }
    // An unlocked status whose row may be dispelled (which 0) or cured (which 1).
    bool hasActiveStatusWithFlag(std::int32_t which) const;
    // The kind's status can be removed: cured for a negative row, dispelled otherwise; 0 for none
    // or a locked one.
    std::int32_t statusKindFlag(std::int32_t kind) const;
    // The resistance debug lines at (x, y), 12 pixels apart.
    void drawResistanceView(float x, float y, std::uint32_t colour) const;
    // All three lists and the queue's counters empty (limits and capacity kept).
    void clearAbilityQueue();
    std::int32_t cancelLastQueueEntries(std::int32_t count, std::int32_t reason) {
        return abilityQueue.cancelLastEntries(count, reason);
    }
    // Forwards to the parameters' statuses and endurance.
    void removeEnduranceOfKind(std::int32_t kind) { param.removeEnduranceOfKind(kind); }
    bool extendStatusEffects(std::int32_t ms, bool negative) { return param.extendStatusEffects(ms, negative); }
    bool dispel(std::int32_t count) { return param.dispel(count); }
    bool cure(std::int32_t count) { return param.cure(count); }
    // Forwards to the queue: the payable stock for qvt in whole points, and its names by index.
    std::int32_t getPayableStockCount() const { return abilityQueue.getPayableStockCount(roundHundredths(qvt)); }
    FixedName getReservedAbilityName(std::int32_t i) const { return abilityQueue.getReservedAbilityName(i); }
    FixedName getReservedRequestedName(std::int32_t i) const { return abilityQueue.getReservedRequestedName(i); }
    FixedName getExecutingAbilityName(std::int32_t i) const { return abilityQueue.getExecutingAbilityName(i); }
    FixedName getStockAbilityName(std::int32_t i) const { return abilityQueue.getStockAbilityName(i); }
    FixedName getLastStockRequestedName() const { return abilityQueue.getLastStockRequestedName(); }
    // An effect made elsewhere kept by the effect record (kind 5, else kind 4).
    void adoptEffect(bool toKind5, std::int32_t id) { effect.adoptEffect(toKind5, id); }
    // The battle's aggressive action for this character alone; its handle or -1.
    std::int32_t createAggressiveAction(std::int32_t action) const;
    // Executing entries not yet executed.
    std::int32_t getExecutingRemaining() const { return abilityQueue.executing.count - abilityQueue.executedCount; }
    std::int32_t getExecutingCount() const { return abilityQueue.getExecutingCount(); }
    // Every effect at once; withScene also lets the effect manager release what is bound to the
    // scene object and clears the actor's effect attachments.
    void stopAllEffects(bool withScene, bool callerHoldsLock);
    void setEffectHighlight(bool on) { effect.setHighlight(on); }
    // The effect timers over the scene's frame time.
    void updateEffectTimers();
    // The spec script's event with four values while it is loaded (flag 52), else 0.
    std::int32_t callSpecScript(std::int32_t event, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d);
    // On: the spec script's event 30 (flag 52); off: the AI's target request is reset.
    void signalScriptEvent30(bool on);
    // The battle's special characters other than this one.
    std::int32_t countOtherSpecialMembers() const;
    // How many characters query 0 (hostile and targetable) finds for this one.
    std::int32_t countQueryResults() const;
    std::int32_t getAiCount() const { return ai.work.entryCount; }
    // The character's capability mask is empty, so any mask is accepted.
    static bool acceptsAnyMask(std::uint32_t /*mask*/) { return true; }
    // The GP of a defeat by the player's side: "u16GainLp" by difficulty, at least 1.
    void payDefeatGp();
    // A status shown by the HUD (its row has an icon) joins a player-side character's HUD row;
    // 1 when shown, 0 without flag, icon or HUD.
    std::int32_t notifyHudStatusAdded(const BattleCharaStatusEffect& status, bool flag);
    // On the target of the information ability: one closed item of the linked record, chosen by
    // randomIndex, opens; whether one did.
    bool openRandomInfoEntry();
    // The information record of the character's kind (memory only; null without one): an
    // enemy's spec finds it in the database when the spec is applied in full.
    db::AugurInfo* linkedRecord = nullptr;
    // The enemy information view over linkedRecord, answering live facts of this character.
    BattleCharaAugurInfo augurInfo;
    // ---- Debug battle commands (BattleCharaDebug.cpp). ----
    // Test command 0..88 on this character (damage, healing, reactions, statuses, revival);
    // above 88 nothing. The hit points after damage commands, 1 or the state change's result
    // for reactions, the revival's result for 68, 0 otherwise.
    std::int32_t debugCommand(std::int32_t number);
    // ---- The debug status block. ----
    static constexpr std::int32_t kDebugLineLength = 96;
    static constexpr std::int32_t kDebugParamLines = 70;
    // Draws the block, a line every 12 pixels in the character's colour, from the screen point
    // above the character (its position with the height doubled); nothing off screen. Then the
    // parameter block's status lists and resistances, and with withTable the parameter table
    // from the screen's top left.
    void drawDebugStatus(bool withTable) const;
    // The parameter table: "label:value" for each labelled parameter (11 the keep value, the
    // status resistances 24-33, 36-38 and 56 their layer-4 value, the others their units).
    std::int32_t formatDebugParamTable(char (*lines)[kDebugLineLength], std::int32_t capacity) const;
    // Line i of the table: columns of 14 lines, 110 pixels apart, 12 pixels a line.
    static void debugParamTableCell(std::int32_t line, float* x, float* y);
    // The look-at links to the linked character: two segments between the two "body_head"
    // joints (22), the second a little above the first, with their grey levels (flag 87 look-at
    // and 88 aim wanted: 1.0, else 0.25); false without a linked character with a scene object.
    bool debugLinkSegments(Varn::Kiva::Engine::Math::Vector ends[4], float grey[2]) const;
    // Draws them. The ground probe toward the camera's aim waits for the camera ray and the
    // battle's reachable-point query.
    void drawDebugLinks() const;
    // Its lines, up to capacity; the count.
    std::int32_t formatDebugStatus(char (*lines)[kDebugLineLength], std::int32_t capacity) const;
    // 0xAARRGGBB: red or white for a joined living character at zero or other hit points, pink
    // or grey for the others.
    std::uint32_t debugStatusColour() const;
    // Whole degrees between the facing and the direction to a target, never NaN (0 for a zero
    // vector).
    static std::int32_t debugTargetAngleDegrees(const Varn::Kiva::Engine::Math::Vector& facing,
                                                const Varn::Kiva::Engine::Math::Vector& toTarget);
    // The linked record's kind, 255 without one; the letter in bits 0-15 with that kind as a
    // signed byte above it, a sort key of the battle.
    std::int32_t getLinkedRecordKind() const;
    std::int32_t getLetterAndRecordKind() const;
    // ---- Skins and breakable parts by slot 0..7 (8 or more stops the program). ----
    bool hasSkinSpec(std::int32_t slot) const;
    bool hasPartSpec(std::int32_t slot) const;
    // The element class and the element value (the base) of the spec for element index.
    std::int32_t getSkinSpecElement(std::int32_t slot, std::int32_t index) const;
    std::int32_t getPartSpecElement(std::int32_t slot, std::int32_t index) const;
    std::int32_t getSkinSpecValue(std::int32_t slot, std::int32_t index) const;
    std::int32_t getPartSpecValue(std::int32_t slot, std::int32_t index) const;
    std::int32_t getSkinSpecStatusResistance(std::int32_t slot, std::int32_t kind) const;
    std::int32_t getPartSpecStatusResistance(std::int32_t slot, std::int32_t kind) const;
    // The spec row of a skin (skin) or breakable part slot; unbound when the slot holds none.
    db::BattleCharaSpecInfo slotSpec(bool skin, std::int32_t slot) const;

    // ---- Ability names and choices (BattleCharaAbilityName.cpp). ----
    // The character's own row for a generic name ("<spec>_<name>", "<spec><name>", then "at"
    // read as "mt"); false, with an empty name, when none exists.
    bool resolveOwnAbility(FixedName* out, const FixedName& generic) const;
    // The replacement of kind 0 (air attack), 1 (air to air), 2 (finish, from its chain count)
    // or 3 (element, with the enchant's suffix); false with an empty name otherwise. A missing
    // row is reported unless the chain count or the element suffix made the name.
    bool getReplacementAbility(FixedName* out, const db::BattleAbilityInfo& ability, std::int32_t kind) const;
    // The air candidate (not looked up): on the ground the air-attack name for a target out of
    // vertical reach and not below; in the air the air-to-air name.
    bool getAirReplacement(FixedName* out, const db::BattleAbilityInfo& ability, std::int32_t target) const;
    bool getAutoAbilityReplacement(FixedName* out, const db::BattleAbilityInfo& ability, std::int32_t target,
                                   std::int32_t value) const;
    // Up to capacity action ids by the row's selection type; their count (0 when no id is left
    // to choose, the last index then unchanged).
    std::int32_t chooseActionIds(FixedName* out, const db::BattleAbilityInfo& ability, std::int32_t capacity);
    // A learned ability of kind 3, 4, 6, 11, 12 or 13 drawn by weight (entries of weight 0 never);
    // the empty name when nothing can be chosen.
    FixedName chooseWeightedAbility() const;
    // The learned entry's source-slot byte doubles as its weight for the weighted choice.
    static std::int32_t weightOfLearned(const LearnedAbilityEntry& entry) { return entry.sourceSlot; }
    // The scene sound cue of the row's sound kind toward target (scene command 146); -1 none.
    std::int32_t abilitySoundCue(const db::BattleAbilityInfo& ability, std::int32_t target) const;
    void playAbilitySound(const db::BattleAbilityInfo& ability, std::int32_t target) const;
    // False for a name without a row.
    bool isAbilitySealed(const FixedName& name) const;
    bool canUseAbility(const FixedName& name) const;
    bool canExecuteAbility(const FixedName& name) const;
    bool canPayAbility(const db::BattleAbilityInfo& ability, std::int32_t extra) const;
    // Whole Qvt points: 0 for a kind without a cost, the maximum for a negative "i17QvtCount".
    std::int32_t abilityCostFor(const db::BattleAbilityInfo& ability, std::int32_t maximum, std::int32_t extra) const;
    std::int32_t getAbilityCost(const FixedName& name) const;
    std::int32_t getAbilityWanderFlag(const FixedName& name) const;
    std::int32_t getCurrentAbilityType() const;
    bool isFirstQueuedAbilityKept() const;
    bool canContinueInAir(const db::BattleAbilityInfo& ability) const;
    // No scene object, or its actor stands on the ground.
    bool standsOnGround() const;
    void setLastActionIndex(std::int32_t index);
    // Selection type 10: the action index of the steered move input against the camera.
    std::int32_t steeredActionIndex() const;

    // ---- Positions, aim points and reach (BattleCharaGeometry.cpp). ----
    // The scene object's position (w 1); the origin without one.
    void getPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    // The character whose model answers a joint query: a part's body for joints other than 0.
    const BattleChara* modelSource(std::int32_t joint) const;
    // Row 3 the position, the other rows' w 0; joint 4097 takes the battle origin's height.
    void getJointMatrix(Varn::Kiva::Engine::Math::Matrix44* out, std::int32_t joint) const;
    void getJointPosition(Varn::Kiva::Engine::Math::Vector* out, std::int32_t joint) const;
    // The same through the scene object's second joint query; the camera target is its joint 133.
    void getJointMatrixAlt(Varn::Kiva::Engine::Math::Matrix44* out, std::int32_t joint) const;
    void getCameraTargetMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    // Joint 0 for a part character, else the aim joint (8 when it is 0), and its position row.
    void getAimMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    void getAimMatrixPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    // The scene object's own nearest-point query and a hit volume by name: the scene offers
    // no hit volumes yet, so neither finds a point (said once).
    bool getAimPointAlt(Varn::Kiva::Engine::Math::Vector* out, const Varn::Kiva::Engine::Math::Vector& viewer,
                        std::int32_t mask) const;
    bool getNamedAimVolume(Varn::Kiva::Engine::Math::Vector* out, const FixedName& volume) const;
    // An id outside 1..206 stores 133 (the camera target point).
    void setCameraJoint(std::int32_t joint);
    // An id outside 1..206 stores 0 (the spec's aim joint).
    void setAimJointOverride(std::int32_t joint);
    std::int32_t getAimJoint() const;
    // The camera joint's matrix; a part below its body takes the body's height.
    void getCameraMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    void getAimPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    // The nearest point of the hit volumes in mask seen from viewer; false when none is known.
    bool getAimPointFrom(Varn::Kiva::Engine::Math::Vector* out, const Varn::Kiva::Engine::Math::Vector& viewer,
                         std::int32_t mask) const;
    void getTargetAimPoint(Varn::Kiva::Engine::Math::Vector* out, const db::BattleAbilityInfo& ability,
                           std::int32_t target) const;
    // The target's aim point for the ability (its position without one); false, with the own
    // position, for an invalid target.
    bool getApproachPoint(Varn::Kiva::Engine::Math::Vector* out, const db::BattleAbilityInfo& ability,
                          std::int32_t target, float factor) const;
    void getApproachDistances(float* nearDistance, float* farDistance, const db::BattleAbilityInfo& ability,
                              std::int32_t target) const;
    bool isInVerticalReach(const Varn::Kiva::Engine::Math::Vector& point, const db::BattleAbilityInfo& ability,
                           std::int32_t target) const;
    // ownHeight: types 1 and 2 test the character's own height instead of the row's range.
    bool isTargetInReach(const db::BattleAbilityInfo& ability, std::int32_t target, bool ownHeight) const;
    // The same questions by ability name: false (nothing written) for a name without a row.
    bool getApproachPoint(Varn::Kiva::Engine::Math::Vector* out, const FixedName& ability, std::int32_t target,
                          float factor) const;
    bool getApproachDistances(float* nearDistance, float* farDistance, const FixedName& ability,
                              std::int32_t target) const;
    bool isInVerticalReach(const Varn::Kiva::Engine::Math::Vector& point, const FixedName& ability,
                           std::int32_t target) const;
    bool isTargetInReach(const FixedName& ability, std::int32_t target, bool ownHeight) const;
    bool isOutOfReach(const FixedName& ability, std::int32_t target) const;
    bool needsTurn(const FixedName& ability, std::int32_t target, float tolerance) const;
    // The distance to the target's aim point less the target's extent, at least 0.
    float distanceTo(std::int32_t target, std::int32_t aimKind) const;
    // The horizontal distance less both extents, at least 0.
    float horizontalGapTo(std::int32_t target, std::int32_t aimKind) const;
    // lockTarget within the attack length ("fAtkLen" of the lock target for the player's side,
    // else the character's own); an action target that is not hostile refuses.
    bool isLockTargetInAttackRange() const;
    std::int16_t cameraJoint = 133;
    std::int16_t aimJointOverride = 0;
    // The scene object's global matrix and the one after this frame's posted moves; identity
    // without a scene object.
    void getGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    void getPendingMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    // The global matrix at the battle field's height.
    bool getGroundedMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    void getGroundedPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    // Twice the scene object's half height, and the position raised by it.
    float getHeight() const;
    void getTopPosition(Varn::Kiva::Engine::Math::Vector* out) const;
    void getPlacementPosition(Varn::Kiva::Engine::Math::Vector* out) const { *out = placement.row[3]; }
    void getPlacementMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const { *out = placement; }
    void capturePlacement() { getGlobalMatrix(&placement); }
    // The placement seen from reference (a rigid transform).
    void setRelativePlacement(const Varn::Kiva::Engine::Math::Matrix44& reference);
    Varn::Kiva::Engine::Math::Matrix44 relativePlacement = [] {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }();
    // The spec's "u14NameElemId", 132 when it is 0, and that joint's position (w 1).
    std::int32_t getNamePlateJoint() const;
    void getNamePlatePosition(Varn::Kiva::Engine::Math::Vector* out) const;
    std::int32_t getCameraJoint() const { return cameraJoint; }
    // The AI's fallback target's global matrix while it is live, else the character's own.
    void getTargetGlobalMatrix(Varn::Kiva::Engine::Math::Matrix44* out) const;
    // The target's position less the own, y 0 and w 1 (the own position for none).
    void getHorizontalVectorTo(Varn::Kiva::Engine::Math::Vector* out, std::int32_t target) const;
    // The signed horizontal angle to a live target other than itself; 0 when the two stand
    // within 0.01 of each other.
    float getAngleToLive(std::int32_t target) const;
    // The AI's fallback target when hostile to other, else the own handle.
    std::int32_t getTargetForHostility(std::int32_t other) const;

    // ---- Body parts, break views and small commands (BattleCharaQuery.cpp). ----
    // keep and hide are preset by the caller: a spec with "u1NoHide" or the player's side clears
    // both and sets flag 42; a main body with living sections clears both.
    void decideDefeatVisibility(std::int32_t* keep, std::int32_t* hide);
    // On the body: child must be one of its parts (otherwise the program stops). The last
    // living section's defeat is the body's death (die, with the part's last attacker), so a
    // body without "u1NoHide" shows its death effects.
    void onChildRevived(std::int32_t child);
    void onChildDefeated(std::int32_t child);
    // On a part: parent must be its body; a part of kind 2 dies with it.
    void onParentDefeated(std::int32_t parent);
    void checkPartLink(std::int32_t child, const char* what) const;
    void playDeathEffects();
    std::int32_t deathEffectRequests = 0;
    // Part index below the breakable count (otherwise the program stops): hit points back to
    // the spec's "u24MaxHp" (reported when the part was not destroyed).
    void restoreBreakablePart(std::int32_t index);
    // Slot 1..8: the part-spec index of a kind-2 slot, else -1; another slot is reported.
    std::int32_t getBreakablePartState(std::int32_t slot) const;
    // 0 the total and slots 1-4, 1..4 that slot; above 4 stops the program.
    void clearBreakValues(std::int32_t n);
    // A break runs; with anySlot also a slot cooling or groggy.
    bool isBroken(bool anySlot) const;
    // ---- Break slot views by slot 1..5 (another number stops the program). ----
    float getBreakSlotValue(std::int32_t n) const { return breakSlot(n).value; }
    float getBreakSlotLastAdded(std::int32_t n) const { return breakSlot(n).lastAdded; }
    float getBreakSlotLimit(std::int32_t n) const { return breakSlot(n).limitValue; }
    std::int32_t getBreakSlotCount(std::int32_t n) const { return breakSlot(n).priority != 0 ? breakSlot(n).count : 0; }
    bool isBreakSlotUsed(std::int32_t n) const { return breakSlot(n).priority != 0; }
    // Bits 1 and 2 mark a running break (cooling, groggy).
    std::int32_t getBreakSlotState(std::int32_t n) const { return breakSlot(n).status; }
    // The slot's motion number as the HUD's icon.
    std::int32_t getBreakSlotIconId(std::int32_t n) const { return breakSlot(n).motionNumber + 59; }
    std::int32_t getBreakSlotHudByte(std::int32_t n) const { return breakSlot(n).hudByte; }
    void setBreakSlotHudByte(std::int32_t n, std::int32_t value) { breakSlotAt(n).hudByte = std::uint8_t(value); }
    void resetBreakSlotCount(std::int32_t n) { breakSlotAt(n).count = 0; }
    // Slot 0..4.
    std::int32_t getBreakSlotActionKind(std::int32_t slot) const { return breakSlot(slot + 1).actionKind; }
    std::int32_t getBreakCurrent() const { return breakRecord.current; }
    bool isBreakActionPending() const { return breakRecord.actionPending != 0; }
    bool isBreakLoopActive() const { return breakRecord.loopActive != 0; }
    float getBreakLoopTimer() const { return breakRecord.loopTimer; }
    float getBreakDecayDelayMax() const { return breakRecord.decayDelayMax; }
    float getBreakDecayDelay() const { return breakRecord.decayDelay; }
    bool haveBreakMotionsChanged() const { return breakRecord.motionsChanged != 0; }
    bool hasAnyBreakSlot() const;
    const BreakSlot& breakSlot(std::int32_t n) const;
    BreakSlot& breakSlotAt(std::int32_t n) { return const_cast<BreakSlot&>(breakSlot(n)); }
    // Flag 22, and scene command 99 with the battle's global scale (1.0 off) and blend on a change.
    void setFollowGlobalTimeScale(bool on, std::int32_t blend);
    // Flag 144 clears; a change of flag 79 is told to the battle.
    void setSelectable(bool on);
    // Battle milliseconds since death; 0 while alive.
    std::int32_t getTimeSinceDeath() const;
    // The spec's hit points by difficulty and a death-zone battle, rounded.
    std::int32_t scaleEnemyHp(std::int32_t h) const;
    void noteAugurUse(std::int32_t target);
    std::uint8_t augurUseCount = 0;
    // A GP ability (kinds 15-21) of use class 4 in the reserved or executing list.
    bool hasQueuedGpAbility() const;
    std::int32_t getStockCount() const { return abilityQueue.stock.count; }
    std::int32_t getReservedCount() const { return abilityQueue.reserved.count; }
    std::int32_t getPendingCount() const;
    std::int32_t getQueueTotalCost() const { return abilityQueue.getTotalCost(); }
    bool clearQueueStock(std::int32_t reason);
    bool dropTargetedReserved();
    bool cancelAllQueued(std::int32_t reason);
    // Only while the reserved list is empty and no point is stored.
    void setRequestRecord(const std::uint8_t (&point)[16], std::uint8_t a, std::uint8_t b, std::int16_t c);
    void clearRequestRecord();
    bool isChildSection() const { return testFlag(37) != 0; }
    bool followsBody() const { return testFlag(123) != 0; }
    bool isRevivalPending() const { return testFlag(132) != 0; }
    void setLastDefeated(std::int32_t h) { lastDefeated = h; }

    // ---- Scene side: launches, the scale tween and table lookups (BattleCharaScene.cpp). ----
    // Refused (0) during a break on the ground; otherwise the blow-away launch record goes to
    // the actor (scene command 114) and the character is in the air (flag 50).
    std::int32_t blowAway(float h, std::int32_t callerCode, const Varn::Kiva::Engine::Math::Vector& direction);
    // Refused (0) during a break on the ground unless adjustTime, and in the air for a height
    // not above the last launch's unless force. adjustTime takes the rise and fall out of t.
    std::int32_t airLaunch(float h, float t, std::int32_t callerCode, const Varn::Kiva::Engine::Math::Vector& direction,
                           bool force, bool adjustTime, float extra, float value);
    // t less sqrt(2h/g) for each gravity, at least 0; a leg whose h or gravity is not above 0
    // takes no time.
    static float airLaunchTime(float h, float t, float gravityUp, float gravityDown);
    // A target below 0.001 becomes 0.001; ms 0 sets the scale at once (scene command 101).
    void startScaleTween(float target, std::int32_t ms, std::int32_t flag);
    void stepScaleTween(std::int32_t ms);
    void postModelScale(float scale, std::int32_t flag) const;
    // True at once for a free actor (action code 0 or 2, with strict also mode 0); false while
    // its action runs; an ended action other than "dead..." is reported as missing data.
    bool checkActionData(bool strict) const;
    // The signed horizontal angle from the forward axis to the target; 0 for none.
    float getAngleTo(std::int32_t target) const;
    // Binary searches of the sorted learned tables.
    bool hasLearnedAbility(const FixedName& name) const;
    bool hasLearnedAutoAbility(const FixedName& name) const;
    std::int32_t copyLearnedNames(FixedName* out, std::int32_t count) const;
    // Scene commands 143, 141 and 142 for the entry, then the motion of kind (a defeated
    // character always kind 1: motion 576); entryKind records the kind used.
    void startEntryMotion(std::int32_t kind);
    // Moves into the ability's reach of target, backing away (or stepping back with "back1",
    // *steppingBack 1) when closer than its near distance; the expected travel time in ms.
    std::int32_t startApproach(const FixedName& ability, std::int32_t target, std::int32_t* steppingBack);
    // |distance| at speed in ms; 0 for a speed that is not above 0.
    static float travelTimeMs(float distance, float speed);
    // Turns toward a live target (scene command 87 with the angle, 88 continuously): never to
    // itself under flag 147, and under flag 135 only when the executing ability's facing test
    // asks for it. The scene's answer, 0 when nothing was posted.
    std::uint32_t turnToTarget(std::int32_t target, float angle);
    std::uint32_t turnToTargetContinuously(std::int32_t target);
    bool mayTurnTo(std::int32_t target) const;
    // Below length 0.5 the input clears (flag 12); otherwise it is normalised.
    void setMoveInput(float x, float y);
    // x outside -1.1..1.1 is the caller's error: reported and cleared. Flag 13 with a direction.
    void setMoveDirection(const Varn::Kiva::Engine::Math::Vector& direction);
    // The player's character asks its AI to hold (mode 1) or release; others pass on a change
    // of flag 8 (mode 0). The move input and direction clear; flag 32 is the opposite of held.
    void setMovementHeld(bool held);
    // The camera-closeness alpha of flag 112 (1 when the camera is clear of the body).
    float cameraFadeAlpha(const Varn::Kiva::Engine::Math::Vector& camera) const;
    // Joined characters: the alpha to scene command 212 (2, alpha, 0); back to 1 without flag 112.
    void updateCameraFade(const Varn::Kiva::Engine::Math::Vector& camera);
    // A random motion phase (scene command 152) unless placed from the field; the bound effect
    // "<model>_bind_ef8" of the few enemy models that carry one (command 96).
    void startEntryEffects();
    // The spec script's events 9 and 10; the mascot's prop ("p_brast" back at the end), the
    // idle layers ("idle1") of type 18; no camera fade while the cinema runs (flag 112).
    void onCinemaStart(std::int32_t kind);
    void onCinemaEnd(std::int32_t kind);
    void onCinema(std::int32_t kind, bool starts);
    // Bits 4-7 of reactionWord, signed.
    std::int32_t getReactionSubMode() const {
        const std::int32_t v = std::int32_t(reactionWord >> 4 & 0xfu);
        return v >= 8 ? v - 16 : v;
    }
    // Flag 146: layers 3 and (unless flag 147) 4 on, 5 off, actor parameter 14 set; otherwise
    // layers 5, 3 and 4 off and the parameter cleared.
    void applyStandingLayers() const;
    // The scene object back at the placement, at the field's height unless flag 146; nothing
    // for a child section.
    void restorePlacement() const;
    // A living character's actor back to its motion: modes 3 and 10 off, layer 3 off, command
    // 143 (1, 1); flag 94 clears in any case.
    void resumeSceneMotion();
    // The pending matrix moved on by t ms at the motion velocity of the object's attachment
    // parent (else its own; xyz scaled by w), position w 1.
    void getPredictedMatrix(Varn::Kiva::Engine::Math::Matrix44* out, float ms) const;
    // A player-side character shows the cost return unless the battle's mode is 1 without its
    // bit 0x800.
    void setCostReturnDisplay() const;
    // The actor's kind is one of the special kinds.
    bool isSpecialActorKind() const;
    bool isInLaunchState() const;
    // The database character's name; zero bytes without one.
    FixedName getDatabaseCharaName() const;
    // Index 0..7 (another stops the program).
    std::int32_t getUserValue(std::int32_t index) const;
    // The break's battle state of section 0..7 (above 7 stops the program) at the named row;
    // whether the row exists.
    bool setSectionState(std::int32_t section, const FixedName& state);
    // Flag 77 makes the next ability execution restore the display: script event 7, the
    // camera fade back to 1 with object flag 39 cleared, every effect stopped.
    void markDisplayRestore() { setFlag(77); }
    void restoreDisplay();
    // Where an effect starts from the spec's "u14ElemIdRsv1" joint (131 when 0; 0 for model
    // "m387_x1" under battle flag 19): kinds 1 and 2 need a target, 3 not under battle flag
    // 26, 4 and 6 always, any other nothing; nothing at all under flag 138.
    struct EffectOriginRequest {
        std::uint8_t kind = 0;
        std::int32_t target = -1;
        Varn::Kiva::Engine::Math::Vector origin{};
    };
    // Whether the origin was written.
    bool setEffectOriginFromJoint(EffectOriginRequest& request) const;
    Varn::Kiva::Engine::Math::Vector moveDirection{};
    float cameraAlpha = 1.0f;
    float launchHeight = 0.0f;
    float breakFloatTime = 0.0f;

    // ---- Derived values (BattleCharaDerived.cpp), in whole units. ----
    // A parameter's effective value for a part slot (0 the character's own body).
    std::int32_t getParamUnits(std::int32_t row, std::int32_t slot) const;
    std::int32_t getElementResistance(std::int32_t element) const;
    // The product of the resistances of the elements in the mask, percent; 0 when one is 0.
    std::int32_t getElementRate(std::uint32_t mask) const;
    // Below 90 unless parameter 11 itself is 90 or more.
    std::int32_t getKeepValue() const;
    std::int32_t getStyleAttack(std::int32_t style) const { return styleBasedParam(5, style); }
    std::int32_t getStyleMagic(std::int32_t style) const { return styleBasedParam(6, style); }
    std::int32_t getStyleBreakCorrection(std::int32_t style) const { return styleBasedParam(8, style); }
    std::int32_t getEvasionRate() const { return getParamUnits(9, 0); }
    std::int32_t getCounterRate() const { return getParamUnits(12, 0); }
    std::int32_t getRecoveryVelocity() const;
    float getSpeedFactor(bool ignoreBattleScale) const;
    // What the auto abilities of style (-1 the current one) add to an action from this source.
    std::int32_t getAutoAbilityBonus(const db::BattleDamageSourceInfo& source, std::int32_t style) const;
    std::int32_t heldHp = 0;
    std::int16_t clipValue = 0;
    // Counted by the hit reactions; added to the keep value in the damage states.
    std::int8_t damageKeepBonus = 0;
    // Multiplied by auto ability 69's value.
    std::uint8_t bonusCount = 0;

    // ---- Sections and additional parts (BattleCharaSection.cpp). ----
    // The spec's part kind: 4 reads the additional parts, 5 (a skin) is reported, others are
    // stored (1 makes the character a main body; 2 and 3 set flag 37).
    void setPartKind(std::int32_t kind);
    void readAdditionalParts();
    // On the body: the part character of number 1..7 (the caller checks the range). A taken
    // number is reported and overwritten.
    void registerChildSection(std::int32_t partNumber, std::int32_t child);
    void _procOnReleaseChildSection(std::int32_t child);
    void _procOnReleaseParentSection(std::int32_t parent);
    // Skip non-zero does nothing; categories 0, 2, 4 and 5; answers 0.
    std::int32_t onActionPropSpan(std::int32_t skip, std::int32_t category, const ActionPropSpanData& data,
                                  bool entering);
    // An aggressive action for this character; a main body asks its parts 1..7 in order and
    // takes the first that gets one, else owns it itself. Its handle or -1.
    std::int32_t createSectionAggressiveAction(std::int32_t action);
    // The additional-parts table's text lines into lines (256 bytes each); the line count.
    std::int32_t buildAdditionalPartsLines(char (*lines)[256], std::int32_t capacity) const;
    // While "battle_disp_breakable_info" is on: the table at the character's screen position.
    void drawAdditionalPartsDebug() const;
    std::int32_t sectionCount(std::int32_t which) const {  // 0 all, 1 kind 2, 2 kind 3, 3 living
        return sectionCounters[which >> 1] >> ((which & 1) * 4) & 0xf;
    }
    struct AdditionalPart {
        std::uint32_t type = 0;  // 0 none, 1 skin, 2 breakable part
        std::uint32_t index = 0;
    };
    // Parts are kept by spec name and resolved when read (a record per part would hold a
    // registry entry per part for the whole battle).
    struct BreakablePart {
        FixedName spec{};
        std::int32_t hp = 0;
    };
    AdditionalPart additionalParts[8];
    FixedName skins[8] = {};
    std::uint32_t skinCount = 0;
    BreakablePart breakableParts[8];
    std::uint32_t breakableCount = 0;
    std::uint8_t additionalPartsRead = 0;
    std::uint8_t partBrokenThisHit = 0;
    // Whether the last part break of a section was a second break of an already broken one.
    std::uint8_t partReBroken = 0;
    std::uint8_t sectionCounters[2] = {};
    // Points the sections' battle states at their spec's default break state (section 0 the
    // spec, 1..7 the skins and breakable parts) while the break has used slots; runs when reset
    // is set or no break motions changed this frame. Unless keep, the running break ends first.
    void refreshBreakSectionStates(bool reset, bool keep);

    // ---- Replacement and chain rules (BattleCharaChain.cpp). ----
    // The first row of "r_bt_ab_rep" (by priority) offered for one of the ability's categories
    // whose conditions hold: its name (break replacements as "at500_00" and "at560_00") and
    // sheet row. a and b are a style and a button (-1 none); useCurrent makes conditions 9 and
    // 10 read the current names instead of the previous ones.
    bool findConditionalReplacement(FixedName* outName, std::int32_t* outRow, const db::BattleAbilityInfo& ability,
                                    std::int32_t a, std::int32_t b, bool useCurrent);
    // 1 with "sReplaceFinish" once the chain of name reaches "u4ReplaceFinishExecCt" (plus
    // auto ability 201).
    std::int32_t getChainFinisher(FixedName* outName, const db::BattleAbilityInfo& ability,
                                  const FixedName& name) const;
    bool findAutoAbilityReplacement(FixedName* outName, const FixedName& name, std::int32_t target,
                                    std::int32_t flag) const;
    bool applyCheckedAutoReplacement(FixedName* outName, const FixedName& name) const;
    // A seal or a stopping status holds the ability, unless super armour or a keep of 100.
    bool isAbilityInterruptedByName(const FixedName& name) const;
    // Auto abilities 153 (kind 3) and 154 (kind 4) lengthen the chain past its finish count.
    bool isChainExtended(std::int32_t n) const;
    std::int32_t isChainContinuation(const FixedName& name, std::int32_t n) const;
    // 1 when the shortcut-out clips of the current action let name follow, with its motion slots.
    std::int32_t findChainLink(const FixedName& name, std::int32_t* actionSlot, std::int32_t* reactionSlot) const;
    // 1 when name's level is above the current ability's (never under flag 159).
    std::int32_t canOutrankCurrent(const FixedName& name) const;
    std::int32_t getChainedActionCount() const { return std::int32_t(motionWord >> 12 & 0xfu); }

    // ---- Turning and the linked character (BattleCharaTurn.cpp). ----
    // The character the actor looks and aims at; flag 41 says it is a live one. A repeated
    // handle without refresh changes nothing.
    void setLinkedHandle(std::int32_t handle, bool refresh);
    // linkedHandle -1; with flag 33 the look-at and aim end now.
    void clearLookAt();
    // The actor's look-at that flag 89 says runs ends; the linked character stays.
    void stopActorLookAt();
    // Flag 87: the actor looks at the linked character (its joint's attach point, the actor's
    // "k_kubi" turning; flag 89 while it runs).
    void refreshLookAt();
    // Flag 88: the actor aims at the linked character's joint (joint 4097: its ground position);
    // otherwise the aim is cleared.
    void refreshAim();
    // The joint looked and aimed at: a part's own aim joint on its body's object, the executing
    // ability's "u14TgElemId" during an action, else the target's aim joint (22 when none).
    std::int32_t lookedAtJoint(const BattleChara& target, std::int32_t* object) const;
    // Turns toward a live target (scene command 87) and links it: the turn's time in ms at
    // 2.094395 rad a second for the flat angle between the facing and the target.
    std::int32_t turnToTargetNow(std::int32_t target);
    // A continuous turn (scene command 88) when the facing is off by more than the tolerance
    // (raised to pi/4 within 0.5 and pi/6 within 2.0 of the target) and 1500 ms have passed
    // since the last one, or with force; the target is linked in any case. 1 when it turned.
    std::int32_t turnToTargetIfNeeded(std::int32_t target, bool checkAngle, bool force);
    // The distance to the target less this character's radius, at least 0.
    float gapTo(std::int32_t target, std::int32_t aimKind) const;
    float getRadius() const;
    // The extent of this character toward a point (its radius until the scene gives extents).
    float getExtentToward(const Varn::Kiva::Engine::Math::Vector& point) const;
    // Whether the character must move: outside the approach distances by 0.25, or past the far
    // one by 0.1 of its extent while approaching, or nearer than the near one while stepping back.
    bool isOutOfReach(const db::BattleAbilityInfo& ability, std::int32_t target) const;
    // The flat angle to the target reaches the ability's "u8ExecAngle" (degrees), or tolerance
    // when that is 0.
    bool needsTurn(const db::BattleAbilityInfo& ability, std::int32_t target, float tolerance) const;
    // Puts the character where the current ability reaches target from: between the ability's
    // distances beside the action target, on the ground, facing it (a target with flag 129
    // keeps the character's own x and z).
    void placeForAbility(std::int32_t target);
    std::int32_t turnTimerStamp = -kBattleStampLongAgo;
    float lastTurnTolerance = 0.0f;
    std::int32_t lookAtRefreshes = 0;
    std::int32_t aimRefreshes = 0;

    // ---- Frame update (BattleCharaMain.cpp and its approach and action files). ----
    // One step of the action state machine; actMs is the frame's scaled step, which no wait
    // reads (each compares a stamp with the battle clock).
    void updateAction(std::int32_t actMs);
    // No time stop stands in the way (battle flag 54 unless flag 104), a reserved entry waits
    // and a target is set.
    bool canStartAbility() const;
    // The actor's action code is 0 or 2, or its current action has ended.
    bool isActorFree() const;
    // No scene object, or its actor's action is done and it stands on the ground.
    bool isActorSettled() const;
    // The target is a live character that target selection may pick.
    bool isTargetableBy(std::int32_t target) const;
    void stopMovingAndTurning() const;
    void turnToward(std::int32_t target) const;
    // Bits 0-3 of reactionWord (0 or 1 walk, 2 run), sent to the actor as its move mode.
    void setReactionMode(std::int32_t mode);
    // Back to standby: with clearMode the actor's action mode clears; turning and look-at
    // stop, the revive seal clears, a character with an empty queue drops its target, a live
    // lock target is set again and the AI's target is faced or taken, the motion slots and flag
    // 27 clear and the state becomes IDLE.
    std::int32_t returnToIdle(bool clearMode);
    // The actor is made inactive and invisible.
    void hideOnDefeat();
    // Flag 33; the battle is told the character is no longer active; with flag 134 battle
    // command 73 follows.
    void completeRetire();
    // Once until flag 91 clears: the actor's fall is stopped with the air gravities.
    void stopAirMovement();
    // A status that forces the source as target: an AI-driven character's AI takes it (or lets
    // it go); with flag 34 the HUD's target window is told.
    void onForcedTargetStatus(std::int32_t source, bool on);
    // The move input and direction cleared (flags 12 and 13).
    void clearMoveInput();
    // The move input cleared, then the move control stopped; the scene's answer.
    std::int32_t stopMoving();
    // An airborne or unsettled character is put on the battle's ground at once (warped with
    // its move control reset, turning and movement stopped) and goes to BLAST_DOWN.
    void forceLanding();
    // The actor's main part is aimed at the target's point for the ability, seen from here:
    // its aim point under the ability's hit-volume mask, else the target's position. Nothing
    // for an invalid target.
    void placeAtTargetPoint(const db::BattleAbilityInfo& ability, std::int32_t target);
    // At the end of a battle: the movement hold released, an overheat ended and emptied; a
    // player-side actor still acting leaves its battle mode and motion layer 2 when the battle
    // returns costs (setting 0 is 1) and its flag 0x800 is clear.
    void cleanUpAfterBattle();
    // An action-property span value from a clip: the leader's actor takes it (command 99) when
    // the database allows it for the battle's current style.
    void applyPropSpanValue(float value);
    // The pending matrix of the scene object with its height on the battle's ground; a model
    // read back at the origin is reported.
    void verifyModelPosition(Varn::Kiva::Engine::Math::Matrix44* out) const;
    // The mascot's prop at attach point 4 is taken off and, with show, put back ("p_brast");
    // every type answers its type.
    std::int32_t refreshMascotProp(bool show);
    // Status 27 turns effect kind 7 on, statuses 26 and 52 kind 8; neither is turned off here.
    void refreshWeaknessEffects();
    // A character other than the leader walks back toward its second stored point.
    void walkToStoredPoint();
    // The leader always; another character once it is at least as far from the first stored
    // point as the second one is, or (without flag 102) while the battle camera sees it.
    bool isAtHomePoint() const;
    // The frame update's two points (origin, w = 1): where the comeback starts from and where
    // it goes.
    Varn::Kiva::Engine::Math::Vector storedPoints[2] = {{0.0f, 0.0f, 0.0f, 1.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
    // The move stops; a dead character's actor gets 142 (1, 1), a living one holds its movement.
    void stopMoveAndHold();
    // The end of a knock-down: the slam source, camera event 17 for a cinematic partner, the
    // actor's channels and the launcher record cleared.
    void finishLanding();
    std::int32_t lookAtHandle = -1;
    std::int32_t standbyStamp = 0;
    std::int32_t actionEndStamp = 0;
    std::int32_t landingStamp = 0;
    std::int32_t turnLimitMs = 0;
    std::int32_t minActionMs = 0;
    // Under flag 140 the ability's motion state waits while the scene still knows this id.
    std::uint32_t waitedSceneId = 0;
    // The ability state 7 starts without the queue.
    FixedName revengeAbilityName{};
    // The name kept with the spec script (a forced AI's start clears it).
    void setTrackedName(const FixedName& name) { trackedName = name; }
    FixedName trackedName{};
    // The battle's style index when the current ability started.
    std::int32_t startedStyleIndex = -1;
    // Once while flag 104 is clear: the battle's time stop starts and flag 104 is set; the end
    // undoes both.
    void beginTimeStop();
    void endTimeStop();
    // The battle ends this character's damage sources and queued launches that match: 1 the
    // row's end-with-owner mark, 2 and 3 the ability name, 4 the label.
    void endOwnDamageSources(std::int32_t kind, const FixedName& name);
    // The aggressive action this character owns is destroyed (the caller holds the battle's lock).
    void releaseAggressiveAction();
    // The execution of the current ability against a live action target that is alive (or
    // with force); the battle's answer, 0 without one.
    std::int32_t registerExecution(bool force);
    // Room behind the character for a step back: the battle's ground probe finds a free point
    // more than 0.0001 away.
    bool hasRoomToStepBack() const;
    // The spec's step-back distance (0 while the spec sheet has no such column).
    float stepBackDistance() const;
    float defaultFacingTolerance = 0.5235988f;
    float moveInput[2] = {};
    Varn::Kiva::Engine::Math::Vector circlingOffset{};
    // The end pose's delay: the party side's signed 4-bit step, everyone else's signed byte.
    std::int8_t poseDelayStep = 0;
    std::int8_t poseDelay = 0;
    std::int32_t formIndex = -1;
    bool movementHeld = false;
    std::int32_t slamSourceRequests = 0;

    // ---- Break (BattleCharaBreak.cpp). ----
    // The slot that breaks on this hit for an enemy, -1 for every other character.
    std::int32_t accumulateBreak_(BattleHitResult& result, const BattleDamageSource& source,
                                  const db::BattleDamageSourceInfo& row);
    // The gauge's fill, at most 1.
    float getBreakRatio() const;
    // A section (0..4) the break gauge broke on this hit, for a living character.
    void onPartBroken_(std::int32_t section, BattleHitResult& result, const BattleDamageSource& source,
                       const db::BattleDamageSourceInfo& row);
    // The damage display of a hit that had effect (BattleCharaHitReport.cpp): the popup over
    // this character and, for drains and gains, over the attacker, each told to the battle
    // script; the other form shows a miss over a friendly designated target the hit could not
    // help.
    void reportHitReaction_(const BattleDamageSource& source, std::int32_t hitNumber,
                            const db::BattleDamageSourceInfo& row, const BattleHitResult& result);
    void reportNoReaction_(const BattleDamageSource& source, std::int32_t hitNumber,
                           const db::BattleDamageSourceInfo& row, const BattleHitResult& result);
    // The popup's kind for this character, and its record (flags, element mask and rate).
    std::int32_t popupKind_(const db::BattleDamageSourceInfo& row, const BattleHitResult& result) const;
    BattleDamagePopup makePopup_(const BattleDamageSource& source, std::int32_t hitNumber,
                                 const BattleHitResult& result, std::int32_t kind) const;
    BattleCharaBreak breakRecord;

    // ---- Character effects (BattleCharaEffect.cpp). ----
    // The effects and sounds of the character; its owner is this character from construction.
    BattleCharaEffect effect;
    // Told once both death effects have ended; the death sequence waits on nothing of it yet.
    void onDeathEffectsEnded() {}

    // ---- Battle entry (BattleCharaEntry.cpp). ----
    // The starting gauge: an enemy's from its spec (a negative start is owed as a debt), a
    // player-side character's from its share of the maximum and, in a scene of kind 1, the
    // gauge its party member kept; a death zone's enemies get "sys38".
    void startBattleValues();
    // saved x maximum / savedMaximum in 64 bits; 0 when the saved maximum is not above 0.
    static std::int32_t restoreSavedGauge(std::int64_t saved, std::int32_t maximum, std::int64_t savedMaximum);
    // The leader's three style gauges: the current style's from its party member, the others'
    // from the style parameter calculation; the rate uses "iQvtDefSpd".
    void initStyleGauges();
    // What the learned auto abilities give at entry: kind 1's status, kinds 7 and 8's parameters
    // for the game state, and the style's evasion and counter raises (flags 25 and 26).
    void applyEntryAutoAbilities();
    // Binds the scene object and places it: the given placement, the stored one at a reset, the
    // object's own for a field entry, else the database character's (turned about for an enemy
    // in a scene of kind 4); a part character is only scaled.
    void initForSceneObject(std::int32_t object, const void* reset, const Varn::Kiva::Engine::Math::Matrix44* given);
    // Puts the scene object back at the placement (with keepField, a field-placed character
    // within 1.0 of it stays), switches it into battle presentation and plays the pop-in of
    // appearance kind 1. A part character is not reset.
    void resetForBattle(bool keepField);
    // Battle presentation of the scene object: mode 0 at binding, 1 at a reset.
    void setupSceneForBattle(std::int32_t mode);
    // Gives back what the battle changed on the scene object and the database character; the
    // scene object the battle created is destroyed with a report.
    void releaseBattleSceneObjects();
    // ---- The scene callback and bind effects (BattleCharaSceneCallback.cpp). ----
    // The scene's registration id of the character's callback, -1 without one.
    std::int32_t sceneCallbackId = -1;
    // Makes the callback for this character when it has none.
    void ensureSceneCallback();
    // Scene commands 25 (listen to an event with an argument) and 28 (stop listening) on the
    // scene object for the callback, and 6 (let the callback go); nothing without a callback.
    void listenSceneEvent(std::int32_t event, std::int32_t argument);
    void stopSceneEvent(std::int32_t event);
    void releaseSceneCallback();
    // An effect bound to the scene object's actor (reported when it has none), and the
    // finishing of those of a name and argument on the actor of part 1..4 or the main one.
    static constexpr std::uint32_t kBindEffectFlags = 256;
    void createBindEffect(const FixedName& effectName, std::int32_t effectArg, std::int32_t userValue);
    void removeBindEffect(const FixedName& effectName, std::int32_t effectArg, std::int32_t part);
    // Where the character stands at battle start; a reset puts it back here.
    Varn::Kiva::Engine::Math::Matrix44 placement = [] {
        Varn::Kiva::Engine::Math::Matrix44 m;
        m.setIdentity();
        return m;
    }();

    // ---- Damage sources made at run time (BattleCharaRuntimeDs.cpp). ----
    // 1 when a creation started (at once, or after the row's start delay through command 6);
    // 0 after a report (none when quiet; a part character quietly ignores other parts' rows).
    std::int32_t createRequestedDamageSource(const BattleRuntimeDsRequest& request, bool quiet);
    // The new source's handle or -1; origin kinds are the clip's kind + 2 and + 6.
    // The landing of a slammed character: the source its launcher's ability names
    // ("sSlamDamSrc", else the battle's "sGroundDamDef") strikes it through command 5. Without
    // a launcher or an attacker nothing is made. Counted in slamSourceRequests when asked.
    void createSlamDamageSource();
    std::int32_t createClipDamageSource(const BattleRuntimeDsRequest& clip, bool check,
                                        const BattleDamageSourceClip* data);
    std::int32_t createClipDamageSourceAlt(const BattleRuntimeDsRequest& clip, bool check,
                                           const BattleDamageSourceClip* data);
    struct RuntimeName {
        FixedName name;
        bool found;
    };
    // "?rest": the spec script's prefix (event 24) or the executing ability's sRtDamSrc, then
    // rest, cut to 15 characters; not found without an executing ability.
    RuntimeName resolveRuntimeName_(const FixedName& name, std::int32_t target);
    std::int32_t createClipDamageSource_(const BattleRuntimeDsRequest& clip, bool check, std::int32_t origin,
                                         const BattleDamageSourceClip* data);

    // ---- State hooks (BattleCharaStateHook.cpp): the leave hook of the old state and the
    // enter hook of the new one around a change of action state. ----
    void onLeaveBattleState(std::int32_t oldState, std::int32_t newState);
    void onEnterBattleState(std::int32_t newState, std::int32_t previousState);
    // Scene commands 44 (1) and 43 (0, 1): the actor's movement is held.
    void holdAirMovement_() const;
    // Entering standby: the turn toward the lock target (or the fallback target), unless a time
    // stop holds turns or the facing test keeps the character as it stands.
    void faceOnStandby_();
    // The model's facing offset in radians; 0 until the set-up reads it from the model data.
    float specAngle = 0.0f;

    // ---- Action clip events (BattleCharaClip.cpp). ----
    // One clip event of the type; a non-null owner changes nothing. Answers 0.
    std::int32_t onClipEvent(const void* owner, std::int32_t type, const BattleClipData& clip);

    // ---- Hit reactions (BattleCharaHitReaction.cpp). ----
    // Sets the cracked bit when the hit's crack value (with the attacker's bonuses, halved or
    // doubled by the element effectiveness) exceeds the keep value; a killing hit always cracks.
    void checkCrack_(BattleHitResult& result, BattleDamageSource& source, const db::BattleDamageSourceInfo& row,
                     std::int32_t hitNumber);
    // Where the hit struck, by the row's position mode (0 means 7); a result that is not sane
    // is reported and replaced by the attacker's point.
    void computeHitPosition_(Varn::Kiva::Engine::Math::Vector& out, const BattleHitResult& result,
                             const BattleDamageSource& source, const db::BattleDamageSourceInfo& row,
                             std::int32_t hitNumber, std::int32_t partSlot) const;
    // The horizontal direction of the hit by the row's direction mode (0 means 14), and the
    // quadrant it came from into reactionWord bits 8-11 (0 front .. 2 behind); a zero direction
    // is reported and replaced by the character's forward axis.
    void computeHitDirection_(Varn::Kiva::Engine::Math::Vector& out, const Varn::Kiva::Engine::Math::Vector& hitPosition,
                              const BattleHitResult& result, const BattleDamageSource& source,
                              const db::BattleDamageSourceInfo& row, std::int32_t hitNumber, std::int32_t partSlot);
    // Chooses and starts the character's reaction to the hit (guard recoil, evade or counter
    // reaction, flinch, launch, blow-away, air hit, death reaction) and writes reactionKind.
    void playHitReaction_(BattleDamageSource& source, std::int32_t hitNumber, const db::BattleDamageSourceInfo& row,
                          BattleHitResult& result);

    // ---- Style change (BattleCharaSpecChange.cpp). ----
    // The queue's capacity and limit from the style's maximum Qvt in whole points, then hit
    // points and Qvt at the fill ratios kept before the change (1 hit point while flags 83
    // and 84 hold a death back). The ratios divide in 64 bits; a kept maximum of 0 gives full
    // hit points and no Qvt.
    void carryStyleRatios(std::int32_t maxQvtPoints);
    // The start statuses of the current style's auto abilities, once per style table, the
    // hit-point costs of kind 68, and status 27 (again each time from auto ability 182).
    void applyStartStatuses();
    // Another spec for the same battle character: types 0, 1, 3 and 4 set it up anew with the
    // fill ratios carried (3 always replaces the scene object, 4 keeps the old one aside), 5
    // re-reads the parameters only, 2 and above 5 change nothing. A name without a row changes
    // nothing. Answers 0.
    std::int32_t changeSpec(const FixedName& name, std::uint32_t type, std::int32_t arg);
    // The leader's style (-1 the member's live one, else 0..2): auto abilities and parameters of
    // the style, the hit-point and Qvt fill ratios carried. Nothing for anyone else.
    void changeStyle(std::int32_t style);
    // The leader's command button and the style of its running ability.
    void switchActionButton(std::int32_t button);
    void switchActionStyle(std::int32_t style);
    // Undoes what the style's auto abilities gave: auto ability 97's evasion and every status
    // applied with mode 11. Whether a status went.
    bool withdrawStyleEffects();
    // The scene object scale in percent the model row gives (u9Scale plus a draw below
    // u9ScaleRnd; 0 none) and its model name; false without a row.
    static bool readModelOfSpec(const db::BattleCharaSpecInfo& spec, FixedName* model, std::int32_t* scale,
                                bool draw);
    // A new scene object with the model of charaSpec at the old one's place on the field's
    // ground; with keep (type 4) the old one stays aside in keptSceneObject.
    void replaceSceneObject_(const FixedName& charaSpec, bool keep);
    // The old scene object a spec swap set aside until the swap deletes it (-1 none).
    std::int32_t keptSceneObject = -1;
    // The database character's model name from before the first replacement (flag 127).
    FixedName savedModelName{};

    // ---- Spec swap (BattleCharaStateHook.cpp): one step a frame while the step is not 0. ----
    std::int32_t getSpecSwapStep() const { return std::int32_t(reactionWord >> 24); }
    void setSpecSwapStep(std::int32_t step) {
        reactionWord = (reactionWord & 0x00ffffffu) | (std::uint32_t(step) & 0xffu) << 24;
    }
    void stepSpecSwap();
    FixedName pendingSpecName{};
    std::int32_t specSwapTask = 0;
    // Another character's scene object was replaced: aims and links at it follow.
    void onCharaSceneObjectReplaced(std::int32_t changed, std::int32_t newScene, std::int32_t oldScene);

    // ---- Script of the current ability (BattleCharaScript.cpp). ----
    BattleCharaScript abilityScript;

    // ---- Script native calls (BattleCharaNativeCall.cpp); the caller holds the battle's `lock`. ----
    // A battle script's call on this character by id with four integers (thousandths, degrees in
    // thousandths) and a name; 0 unless the call gives a result. An id without an entry is reported.
    std::int32_t nativeCall(std::int32_t id, std::int32_t a0, std::int32_t a1, std::int32_t a2, std::int32_t a3,
                            const FixedName& name);
    // The running script's eight work values (the battle's native calls 19 and 20 reach them too).
    std::int32_t scriptWork[8] = {};
    // Set by the scripts (1..206), else 0: the database record's value is used.
    std::int32_t overrideId = 0;
    // The scripts' numbered id (1..206, else 133).
    std::int32_t numberedId = 0;
    // Option bits the scripts set and read (bit 1 shown art name, 2, 5, 11).
    std::uint32_t optionBits = 0;
    bool testOption(std::int32_t bit) const { return (optionBits >> bit & 1u) != 0; }
    void setOption(std::int32_t bit, bool on) { optionBits = on ? optionBits | 1u << bit : optionBits & ~(1u << bit); }
    // The enemy-information record of the character's species while it is registered there.
    BattleAugurRecord* augurRecord = nullptr;
    bool augurRegistered = false;

    // ---- Marks the battle main object keeps on its cast (its counters and releases read
    // them); they are not the character's own flags. ----
    enum CastMark : std::uint16_t {
        kMarkHidden = 1u << 0,          // waiting to appear
        kMarkMainEnemy = 1u << 1,       // from the battle entry
        kMarkCountedKill = 1u << 2,     // its death counts as a kill that keeps the battle going
        kMarkRemoved = 1u << 3,         // deactivated for removal
        kMarkReinforcement = 1u << 4,
        kMarkGroupLeader = 1u << 5,     // the AI of its group follows it
        kMarkStandBy = 1u << 6,
        kMarkHoldParts = 1u << 7,
        kMarkFrozen = 1u << 8,
        kMarkTargeted = 1u << 9,        // the battle's current target
        kMarkFocus = 1u << 10,          // carries the HUD's focus marker
        kMarkReleaseWaiting = 1u << 11, // marked for release (command 85 waits on it)
        kMarkCinematicRevived = 1u << 12, // brought back by the cinematic mode, down again at its end
        kMarkSingleOfSpecies = 1u << 13,  // the only one of its species the enemy information counts
    };
    bool hasMark(std::uint16_t mark) const { return (castMarks & mark) != 0; }
    void setMark(std::uint16_t mark, bool on) { castMarks = std::uint16_t(on ? castMarks | mark : castMarks & ~mark); }
    std::uint16_t castMarks = 0;
    // The reinforcement's subtype (4 bits).
    std::uint8_t reinforcementSubtype = 0;
    // Live aggressive actions this character owns.
    std::uint8_t aggressiveActionCount = 0;
    // Party member the player steers (flag 0) and the player character itself (flag 1).
    bool hasLeaderMark() const { return testFlag(0) != 0; }
    bool hasPlayerMark() const { return testFlag(1) != 0; }
    // Being released: down and on its way out (the cinematic mode may still bring it back).
    bool isBeingReleased() const { return isDead(); }
    // The 12 bytes the battle stores in its reserve character.
    std::uint8_t reserveValue[12] = {};
    // The battle cameras' marks: the arts subject (bit 0) and its close-up (bit 1), the owner of
    // the running camera arts (bit 7); bit 4 of the second byte while those arts run at priority 2.
    static constexpr std::uint8_t kCameraSubject = 1u << 0;
    static constexpr std::uint8_t kCameraCloseUp = 1u << 1;
    static constexpr std::uint8_t kCameraArtsOwner = 1u << 7;
    static constexpr std::uint8_t kCameraArtsPriority2 = 1u << 4;
    std::uint8_t cameraMarks = 0;
    std::uint8_t cameraMarks2 = 0;

    // ---- Fields. ----
    std::int32_t lastAttacker = -1;
    std::int32_t overkillAttacker = -1;
    std::int32_t reactionSource = -1;
    std::int32_t lockTarget = -1;
    std::int32_t actionTarget = -1;
    std::uint8_t flagBlock[kBattleCharaFlagCount / 8] = {};
    std::uint8_t charaType = 0;
    std::uint8_t battleState = 0;
    std::uint8_t previousBattleState = 255;
    std::uint8_t stateStep = 0;
    std::int8_t letterIndex = 0;
    std::uint8_t heldByCount = 0;
    // Live damage sources that name this character as owner, target or related character.
    std::uint8_t damageSourceRefs = 0;
    std::uint32_t positionWord = 0x000fffffu;
    std::int32_t stateStamp = 0;
    std::int32_t subStepStamp = 0;
    std::int32_t joinStamp = 0;
    std::int32_t memberRecord = -1;
    std::int32_t parentHandle = -1;
    // The argument the body part was set up with.
    std::int16_t partArg = 0;
    void setPartLink(std::int32_t parent, std::int32_t arg) {
        parentHandle = parent;
        partArg = std::int16_t(arg);
    }
    std::int32_t getParentHandle() const { return parentHandle; }
    std::int32_t linkHandles[8] = {-1, -1, -1, -1, -1, -1, -1, -1};
    std::int32_t lastDefeated = -1;
    std::int32_t linkedHandle = -1;
    std::int32_t hitTrackHandle = -1;
    std::int32_t entryKind = -1;
    std::int32_t hp = 0;
    std::int32_t maxHp = 0;
    std::int32_t minHp = 0;
    std::int32_t qvt = 0;
    std::int32_t maxQvt = 0;
    std::int32_t channelTime = 0;
    std::int32_t heldStatus27Time = 0;
    // The spec's rank, read at set-up; an enemy's first join raises the battle's highest.
    std::int32_t specRank = 0;
    std::int32_t bestiaryId = -1;
    float modelScale = 1.0f;
    float modelScaleTarget = 1.0f;
    float modelScaleRate = 0.0f;
    // The scaled action and gauge milliseconds of the last update (the frame update reads them).
    std::int32_t lastActMs = 0;
    std::int32_t lastGaugeMs = 0;
    // The per-frame request record, cleared at the end of every update.
    std::uint8_t frameRequest[16] = {};
    std::uint16_t frameRequestId = 0xffff;
    std::uint16_t frameRequestWord = 0;
    BattleAi ai;
    // The special movement (kind 0 none); while it runs the character does not turn.
    BattleCharaExMoveSlot exMove;
    void setExMoveKind(std::int32_t kind) { exMove.setKind(kind, makeExMoveControl(kind)); }
    // The parameters and statuses; their records go back to the battle's pool with the character.
    BattleCharaParam param;
    // The abilities chosen for the character; its cost limit follows parameter 3.
    BattleCharaAbilityQueue abilityQueue;
    db::DatabaseCharaHandle databaseChara;
    // The spec row ("r_bt_chspec") that defines this character; its name is the spec name.
    db::BattleCharaSpecInfo specHandle;
    // The shown name of the spec (or the spec row's name when the row has none).
    char displayName[65] = {};

private:
    void addSectionCount(std::int32_t which, std::int32_t delta) {
        const std::int32_t shift = (which & 1) * 4;
        const std::int32_t v = (sectionCount(which) + delta) & 0xf;
        sectionCounters[which >> 1] = std::uint8_t((sectionCounters[which >> 1] & ~(0xf << shift)) | v << shift);
    }
    std::int32_t signedField(int shift) const {
        const std::int32_t v = std::int32_t(positionWord >> shift & 0xfu);
        return v >= 8 ? v - 16 : v;
    }
    void setField(int shift, std::int32_t value) {
        positionWord = (positionWord & ~(0xfu << shift)) | (std::uint32_t(value) & 0xfu) << shift;
    }
    void setRelated(std::int32_t& slot, std::int32_t handle);
    bool groupTable(const std::uint8_t (&table)[8][8], std::int32_t other) const;
    std::int32_t styleBasedParam(std::int32_t row, std::int32_t style) const;

    bool sceneHeld_ = false;
};

// Battle-state and kind tests of the frame update and the set-up.
inline bool isState19To24(std::int32_t s) { return s >= 19 && s <= 24; }
inline bool isState19To21Or23(std::int32_t s) { return s == 19 || s == 20 || s == 21 || s == 23; }
inline bool isState15_17_21_23(std::int32_t s) { return s == 15 || s == 17 || s == 21 || s == 23; }
inline bool isValue259To263(std::int32_t v) { return v >= 259 && v <= 263; }
inline bool isSpecialCharaKind(std::int32_t v) { return v == 260 || v == 261 || v == 263 || v == 544 || v == 560; }

// The pool of 19 character blocks, made once by the battle main object's construction.
bool createBattleCharaPool();
void destroyBattleCharaPool();
// Free blocks of the pool (0 without it).
std::int32_t battleCharaPoolFree();

}  // namespace vireo::battle
