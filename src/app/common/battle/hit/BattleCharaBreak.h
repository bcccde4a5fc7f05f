// A character's break record: the five break slots of its spec, the break gauge that hits fill
// and that decays after a delay, the motions of the running break and the battle state of each
// body section. Only enemies gather break value; the hit reception feeds every landed hit
// through accumulate, whose answer is the slot that breaks now (or -1).
#pragma once
#include <Kiva/Engine/Common/FixedName.h>
#include <app/common/db/battle/DatabaseBattleState.h>

#include <cstdint>

namespace vireo::db {
class BattleDamageSourceInfo;
}

namespace vireo::battle {

class BattleChara;
class BattleDamageSource;
struct BattleHitResult;

constexpr std::int32_t kBreakSlotCount = 5;
constexpr std::int32_t kBreakSectionCount = 8;

struct BreakSlot {
    float lastAdded = 0.0f;
    float value = 0.0f;
    float limitValue = 0.0f;
    float limitAdd = 0.0f;
    std::int32_t limitAddLeft = 0;
    std::int32_t priority = 0;   // 0: the slot is not used
    std::int32_t execLeft = -1;  // -1 unlimited
    std::uint8_t actTiming = 1;
    std::int32_t enableAfter = -1;  // the slot that must run (or have run last); -1 any
    std::int32_t replaceAction = 0;
    std::int32_t replaceFinish = 0;
    std::int32_t actionKind = 0;
    std::int32_t count = 0;
    float decay = 0.0f;  // per second; 0 uses the record's default
    float coolTime = 0.0f;
    float coolElapsed = 0.0f;
    std::int32_t status = 0;  // bit 0 exhausted, bit 1 cooling, bit 2 groggy
    float groggyTime = 0.0f;  // -1 without end
    float groggyElapsed = 0.0f;
    std::int32_t groggyType = 0;
    std::int32_t groggyEffect = 0;
    std::int32_t execAttribute = 0;  // 1-based attribute the breaking hit must carry; 0 any
    float loopTime = 0.0f;
    std::int32_t motionNumber = 0;
    std::uint8_t enableInAir = 0;
    std::uint8_t triggered = 0;
    std::int32_t limitRaises = 0;
    std::uint8_t resetOnEnd = 0;
    // Set by the AI and read by the HUD.
    std::uint8_t hudByte = 0;

    static constexpr std::int32_t kExhausted = 1;
    static constexpr std::int32_t kCooling = 2;
    static constexpr std::int32_t kGroggy = 4;
};

class BattleCharaBreak {
public:
    BattleCharaBreak();

    // Reads the slots and the gauge's settings from the owner's spec; with keepState the used
    // slots keep their progress (value, counts, timers, groggy) across the reload.
    void load(BattleChara& owner, bool keepState);
    void update(std::int32_t elapsedMs);
    // The slot that breaks on this hit, or -1.
    std::int32_t accumulate(std::int32_t section, BattleChara& owner, const BattleDamageSource& source,
                            const db::BattleDamageSourceInfo& row, BattleHitResult& result);
    // Starts break slot: its motions first, then the trigger (slot 0..4).
    void chooseMotions(std::int32_t slot);
    void trigger(std::int32_t slot);
    // Ends the running break (nothing when none runs).
    void end();
    void startLoop();
    void resetLoop();
    // Records index (0..2) and gives that break motion's name.
    const FixedName& requestMotion(std::int32_t index);
    const FixedName& getHitMotion() const;
    bool getReplaceActions(std::int32_t* action, std::int32_t* finish) const;
    std::int32_t countUsedSlots() const;
    // The part-break state of section 0..4: 0 whole, 1 marked broken on this hit, 2 broken.
    void markSectionBroken(std::int32_t section);
    void finishSection(std::int32_t section);
    std::int32_t sectionBreakState(std::int32_t section) const;
    void setTotal(float value) { total = value < 0.0f ? 0.0f : value; }
    // The debug view's lines into lines (256 bytes each): the count.
    std::int32_t buildDebugLines(char (*lines)[256], std::int32_t capacity) const;
    // While "battle_disp_break_info" is on: the lines at the owner's screen position.
    void drawDebug() const;

    FixedName breakMotions[3] = {};
    FixedName breakHitMotion{};
    FixedName defaultHitMotion{};
    BreakSlot slots[kBreakSlotCount];
    db::BattleStateInfo sectionStates[kBreakSectionCount];
    std::uint8_t sectionBroken[kBreakSlotCount] = {};
    std::int32_t current = -1;
    std::int32_t previous = -1;
    std::uint8_t actionPending = 0;
    std::uint8_t loopActive = 0;
    float loopTimer = 0.0f;
    std::uint8_t leaving = 0;
    float leaveTimer = 0.0f;
    std::int32_t lastChosen = -1;
    std::int32_t pendingSlot = -1;
    float defaultDecay = 0.0f;
    std::uint8_t motionsChanged = 0;
    float ignoreTime = 0.0f;
    std::int32_t motionIndex = -1;
    std::int32_t owner = -1;
    float totalLimit = 0.0f;
    float total = 0.0f;
    float decayDelay = 0.0f;
    float decayDelayMax = 0.0f;
    float decayDelaySpeed = 0.0f;

private:
    void startGroggy(std::int32_t slot);
    BattleChara* ownerChara() const;
};

}  // namespace vireo::battle
