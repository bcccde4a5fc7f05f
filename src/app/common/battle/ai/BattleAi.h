// A battle character's AI work: the owner and target handles, the work's state, its timers and
// the two script tables the battle script natives fill. Its decisions are our own small rule
// (the battle data gives no AI program): a character the pad does not steer takes the nearest
// hostile character (or its forced target) as its target and, while the fight runs, uses its
// learned abilities in turn, each once the AI's action timer has passed the ability's interval
// (the ability's Qvt cost times the owner's milliseconds per Qvt unit, at least
// kMinActionIntervalMs) and the gauge pays for it; the character's own action states approach
// the target within the ability's reach and play its action whole. Battle update thread.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

class BattleChara;

constexpr std::int32_t kAiScriptTableSize = 10;

class BattleAi {
public:
    struct ScriptEntry {
        std::int32_t value = -1;
        char name[16] = {};
    };

    // The work's states, as the debug status names them.
    enum AiState : std::int32_t {
        kStateNone = 0,
        kStateIdle = 1,         // choosing: the next ability is due
        kStateOnAction = 2,     // the owner's action runs
        kStatePositionMove = 3,
        kStateWandering = 4,
        kStateWait = 5,         // the action timer runs toward the next ability's interval
        kStateWaitPositionMove = 6,
        kStateWaitWandering = 7,
        kStatePlay = 8,
        kStateWaitRaise = 9,    // revived: the work starts again at its next update
    };

    struct AiWork {
        // Ten values -1 and ten empty names.
        void clearFirstScriptTable() { clearTable(firstScriptTable); }
        void clearSecondScriptTable() { clearTable(secondScriptTable); }
        // While the work moves its owner itself (states 3, 4, 6 and 7).
        bool isBusy() const { return state == 3 || state == 4 || state == 6 || state == 7; }
        // The attacked-target count: bits 14-18 of countWord, 0..31, staying at 31.
        std::int32_t attackedTargetCount() const { return std::int32_t(countWord >> 14 & 0x1fu); }
        void incrementAttackedTargetCount();
        // Drops the count by one, never below 0.
        void decrementAttackedTargetCount();
        // State 0 resets the work (its timer, pending request and action); any state is kept.
        void setState(std::int32_t s);
        // The target the work picks for owner: its forced target while that one may be
        // targeted, else the nearest hostile character that is joined, alive and targetable
        // (-1 none). The answer goes to out as well; false with -1.
        bool chooseTarget(const BattleChara& owner, std::int32_t* out) const;

        ScriptEntry firstScriptTable[kAiScriptTableSize];
        ScriptEntry secondScriptTable[kAiScriptTableSize];
        std::uint32_t countWord = 0;
        std::int32_t state = 0;
        std::int32_t owner = -1;
        std::int32_t forcedTarget = -1;
        // The work's entries; this form keeps none.
        std::int32_t entryCount = 0;
        // The pending target request (handle, value); reset to (-1, 0).
        std::int32_t requestTarget = -1;
        std::int32_t requestValue = 0;
        std::int32_t requestResets = 0;
        void resetTargetRequest(std::int32_t handle, std::int32_t value) {
            requestTarget = handle, requestValue = value, ++requestResets;
        }
        // The action the work asked for (empty none) and the characters its hits met.
        FixedName currentAction{};
        FixedName lastHitAction{};
        std::int32_t lastHitChara = -1;
        // The action timer (ms since the last action ended), the ms the asked action has
        // waited to start and which learned ability comes next.
        std::int32_t actionTimerMs = 0;
        std::int32_t startWaitMs = 0;
        std::int32_t abilityCursor = 0;
        // Set by the settlement: the work decides nothing more.
        bool finished = false;

    private:
        static void clearTable(ScriptEntry (&table)[kAiScriptTableSize]);
    };

    // The interval floor: an ability that costs nothing is used at most this often.
    static constexpr std::int32_t kMinActionIntervalMs = 1200;
    // An asked action that has not started after this long is given up.
    static constexpr std::int32_t kStartTimeoutMs = 3000;

    void setOwnerHandle(std::int32_t handle) { ownerHandle_ = handle, work.owner = handle; }
    std::int32_t ownerHandle() const { return ownerHandle_; }
    std::int32_t targetHandle() const { return targetHandle_; }
    std::int32_t secondTargetHandle() const { return secondTargetHandle_; }
    // The work's target; the mark of the old target (see markTarget) moves to the new one, or is
    // dropped when the new one is no battle character. force takes the same handle again.
    void setTarget(std::int32_t handle, bool force = false);
    void setSecondTarget(std::int32_t handle) { secondTargetHandle_ = handle; }
    // A forced target (a status makes the character attack its source): on drops the mark,
    // takes the source as the target; off asks for a reset. The forced target is kept (-1 once
    // off).
    void setForcedTarget(std::int32_t source, bool on);
    std::int32_t forcedTarget = -1;
    bool resetRequested = false;
    // One AI step for the owner: the running script timers and the action timer advance; then,
    // while the enemy AI runs, the owner is not steered by the pad and stands idle, the work
    // chooses its target and may use an ability (the rule above).
    void update(std::int32_t elapsedMs);
    std::int32_t updateCount = 0;
    std::int32_t lastUpdateMs = 0;
    // A frame the AI does not drive the owner: its pending request is dropped.
    void clearRequest() { ++requestClears; }
    std::int32_t requestClears = 0;
    // The AI work's state from the owner's new battle state: battle state 6 (to an action)
    // puts the work on the action (state 2) and marks its target. Answers the work's state.
    std::int32_t setStateFromBattleState(std::int32_t battleState);
    void incrementAttackedTargetCount() { work.incrementAttackedTargetCount(); }
    void decrementAttackedTargetCount() { work.decrementAttackedTargetCount(); }
    // A damage source of the owner hit the character: with an asked action, its name and the
    // character are noted.
    void noteHit(std::int32_t chara);
    std::int32_t lastHitChara = -1;
    std::int32_t hitNotes = 0;
    // A numbered signal from the owner (2: its break ended); kept with a count.
    void signal(std::int32_t n) { lastSignal = n, ++signalCount; }
    // A signal about another character (0 an attack with its element mask, 1 a heal, 2 a break
    // ended); the last attacker is kept for the target choice of a character the pad does not
    // steer.
    void signal(std::int32_t n, std::int32_t chara, std::int32_t value);
    std::int32_t lastAttacker = -1;
    // The owner's action ended: the work goes back to waiting, its action timer from 0, and
    // the target's mark is dropped.
    void onActionEnded();
    std::int32_t actionEndNotices = 0;
    std::int32_t lastSignal = -1;
    std::int32_t signalCount = 0;
    // A status kind of the owner began or ended (kept).
    void onStatusChanged(std::int32_t kind, bool on, std::int32_t reason) {
        lastStatusKind = kind, lastStatusOn = on, lastStatusReason = reason;
    }
    std::int32_t lastStatusKind = -1, lastStatusReason = 0;
    bool lastStatusOn = false;
    // The owner's movement held (mode 1 for the player's character, 0 for others) or released;
    // this form keeps the state.
    void holdMovement(std::int32_t mode) { movementHoldMode = mode; }
    void releaseMovement() { movementHoldMode = -1; }
    std::int32_t movementHoldMode = -1;
    // Death: the work lets go of its target (and its mark) and stops. Revival: the hold goes
    // and the work restarts in state 9.
    void onDeath();
    void onRevive();
    static constexpr std::int32_t kReviveState = kStateWaitRaise;
    // The value of an AI value slot (0 outside 0..7); a negative value or an index past 7 is
    // ignored when set.
    std::int32_t getAiValue(std::int32_t index) const { return index >= 0 && index < 8 ? values[index] : 0; }
    void setAiValue(std::int32_t index, std::int32_t value) {
        if (index >= 0 && index < 8 && value >= 0) values[index] = value;
    }
    // The settlement's finish mark: no decision after it.
    void setFinished() { work.finished = true; }

    // The scripts' work: eight bytes, bits 0..32 in two words, and five timers whose run bits
    // are bits 36..40 of the same words (set only by the timer calls). Out-of-range indexes,
    // bits and values change nothing.
    static constexpr std::int32_t kScriptTimerCount = 5;
    static constexpr std::int32_t kScriptTimerRunBit = 36;
    void setScriptByte(std::int32_t index, std::int32_t value) {
        if (index >= 0 && index < 8 && value >= 0 && value <= 255) scriptBytes[index] = std::uint8_t(value);
    }
    std::int32_t scriptByte(std::int32_t index) const { return index >= 0 && index < 8 ? scriptBytes[index] : 0; }
    void setScriptBit(std::int32_t bit, bool on) {
        if (bit >= 0 && bit <= 32) setWordBit(bit, on);
    }
    bool testScriptBit(std::int32_t bit) const { return bit >= 0 && bit <= 32 && wordBit(bit); }
    // Timer 0..4 (the callers check the range).
    void setScriptTimerRunning(std::int32_t timer, bool on) { setWordBit(kScriptTimerRunBit + timer, on); }
    bool scriptTimerRunning(std::int32_t timer) const { return wordBit(kScriptTimerRunBit + timer); }
    std::uint8_t scriptBytes[8] = {};
    std::uint32_t scriptBits[2] = {};
    std::int32_t scriptTimers[kScriptTimerCount] = {};

    AiWork work;
    // The eight AI values that clips and scripts set.
    std::int32_t values[8] = {};

private:
    bool wordBit(std::int32_t bit) const { return (scriptBits[bit >> 5] >> (bit & 31) & 1u) != 0; }
    void setWordBit(std::int32_t bit, bool on) {
        const std::uint32_t mask = 1u << (bit & 31);
        scriptBits[bit >> 5] = on ? scriptBits[bit >> 5] | mask : scriptBits[bit >> 5] & ~mask;
    }
    // The owner decides: target, then an ability when due (see update).
    void decide(BattleChara& owner);
    // The next learned ability the owner may use on the target from the cursor on, its row
    // bound into the caller's; false when none.
    bool nextAbility(const BattleChara& owner, FixedName* name, std::int32_t* intervalMs);
    void dropMark();
    std::int32_t ownerHandle_ = -1;
    std::int32_t targetHandle_ = -1;
    std::int32_t secondTargetHandle_ = -1;
    // The character whose attacked-target count carries this work's mark (-1 none).
    std::int32_t markedTarget_ = -1;
};

}  // namespace vireo::battle
