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

}  // namespace vireo::battle
