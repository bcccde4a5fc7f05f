// The battle API's AI signals: what the AI records of scripts and clips post to the battle's
// signal table, counters and characters' AI work, under the battle's `lock`.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

struct BattleAiSignalRecord {
    // 0 post the signal, 1 clear it, 2 / 3 set / clear an AI script bit of the character,
    // 4 counter 0 = value, 5 counter 0 + 1, 6 counter 0 - 1 while above 0.
    std::int32_t type = 0;
    FixedName name{};
    std::int32_t value16 = -1;  // -1 none
    std::int32_t signalValue = 0;
    std::int32_t handle = -1;
    std::int32_t bit = 0;
    std::int32_t value = 0;
};

// Nothing without a battle, for a player-side character's handle or an unknown type; a script
// bit outside 0..32 is reported and ignored.
void PostBattleAiSignal(const BattleAiSignalRecord& record);

// An aggressive action of attacker on target, info naming its row of "r_bt_aggressive": the
// name is kept by the battle and, when the target is armed for it (option bit 7), binds the
// battle's record. True when the bound record's player ability was forced on the target against
// the attacker (the target then disarmed); false without a battle, for a handle that is not a
// character or when the target's ability target is not the attacker.
bool TriggerAggressiveAction(std::int32_t attacker, std::int32_t target, const FixedName& info);

}  // namespace vireo::battle
