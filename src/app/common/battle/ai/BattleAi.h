// A battle character's AI work in its least form: the owner and target handles, an idle state,
// and the two script tables the battle script natives fill. The AI's decisions come with the
// enemy AI; until then it is never busy and its update does nothing.
#pragma once
#include <cstdint>

namespace vireo::battle {

constexpr std::int32_t kAiScriptTableSize = 10;

class BattleAi {
public:
    struct ScriptEntry {
        std::int32_t value = -1;
        char name[16] = {};
    };

    struct AiWork {
        // Ten values -1 and ten empty names.
        void clearFirstScriptTable() { clearTable(firstScriptTable); }
        void clearSecondScriptTable() { clearTable(secondScriptTable); }
        bool isBusy() const { return false; }
        // The attacked-target count: bits 14-18 of countWord, 0..31, staying at 31.
        std::int32_t attackedTargetCount() const { return std::int32_t(countWord >> 14 & 0x1fu); }
        void incrementAttackedTargetCount();

        ScriptEntry firstScriptTable[kAiScriptTableSize];
        ScriptEntry secondScriptTable[kAiScriptTableSize];
        std::uint32_t countWord = 0;
        std::int32_t state = 0;
        // The work's entries; this form keeps none.
        std::int32_t entryCount = 0;
        // The pending target request (handle, value); reset to (-1, 0).
        std::int32_t requestTarget = -1;
        std::int32_t requestValue = 0;
        std::int32_t requestResets = 0;
        void resetTargetRequest(std::int32_t handle, std::int32_t value) {
            requestTarget = handle, requestValue = value, ++requestResets;
        }

    private:
        static void clearTable(ScriptEntry (&table)[kAiScriptTableSize]);
    };

    void setOwnerHandle(std::int32_t handle) { ownerHandle_ = handle; }
    std::int32_t ownerHandle() const { return ownerHandle_; }
    std::int32_t targetHandle() const { return targetHandle_; }
    std::int32_t secondTargetHandle() const { return secondTargetHandle_; }
    void setTarget(std::int32_t handle) { targetHandle_ = handle; }
    void setSecondTarget(std::int32_t handle) { secondTargetHandle_ = handle; }
    // A forced target (a status makes the character attack its source): on takes the source as
    // the target; off asks for a reset. The forced target is kept (-1 once off).
    void setForcedTarget(std::int32_t source, bool on) {
        if (on) {
            if (source != targetHandle_) targetHandle_ = source;
        } else {
            resetRequested = true;
        }
        forcedTarget = on ? source : -1;
    }
    std::int32_t forcedTarget = -1;
    bool resetRequested = false;
    // One AI step for the owner: the running script timers advance; beyond that it counts the
    // steps and their time.
    void update(std::int32_t elapsedMs) {
        ++updateCount, lastUpdateMs = elapsedMs;
        for (std::int32_t t = 0; t < kScriptTimerCount; ++t)
            if (scriptTimerRunning(t)) scriptTimers[t] += elapsedMs;
    }
    std::int32_t updateCount = 0;
    std::int32_t lastUpdateMs = 0;
    // A frame the AI does not drive the owner: its pending request is dropped (this form
    // holds none and counts the clears).
    void clearRequest() { ++requestClears; }
    std::int32_t requestClears = 0;
    // The AI work's state from the owner's new battle state; 0 in this form.
    std::int32_t setStateFromBattleState(std::int32_t battleState) { return 0; }
    void incrementAttackedTargetCount() { work.incrementAttackedTargetCount(); }
    // A damage source of the owner hit the character; this form keeps the last and a count
    // (the attacked-target count is another's: how many AI works mark the owner).
    void noteHit(std::int32_t chara) { lastHitChara = chara, ++hitNotes; }
    std::int32_t lastHitChara = -1;
    std::int32_t hitNotes = 0;
    // A numbered signal from the owner (2: its break ended); this form keeps the last and a count.
    void signal(std::int32_t n) { lastSignal = n, ++signalCount; }
    // The owner's action ended; this form counts the notices.
    void onActionEnded() { ++actionEndNotices; }
    std::int32_t actionEndNotices = 0;
    std::int32_t lastSignal = -1;
    std::int32_t signalCount = 0;
    // The owner's movement held (mode 1 for the player's character, 0 for others) or released;
    // this form keeps the state.
    void holdMovement(std::int32_t mode) { movementHoldMode = mode; }
    void releaseMovement() { movementHoldMode = -1; }
    std::int32_t movementHoldMode = -1;
    // Death: this form holds nothing for its character. Revival: the AI restarts in state 9.
    void onDeath() {}
    void onRevive() { work.state = kReviveState; }
    static constexpr std::int32_t kReviveState = 9;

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
    std::int32_t ownerHandle_ = -1;
    std::int32_t targetHandle_ = -1;
    std::int32_t secondTargetHandle_ = -1;
};

}  // namespace vireo::battle
