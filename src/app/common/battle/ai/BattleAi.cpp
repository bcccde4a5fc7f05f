#include <app/common/battle/ai/BattleAi.h>

namespace vireo::battle {

void BattleAi::AiWork::incrementAttackedTargetCount() {
    const std::uint32_t count = countWord >> 14 & 0x1fu;
    if (count >= 31u) return;
    countWord = (countWord & ~(0x1fu << 14)) | (count + 1u) << 14;
}

void BattleAi::AiWork::clearTable(ScriptEntry (&table)[kAiScriptTableSize]) {
    for (ScriptEntry& entry : table) {
        entry.value = -1;
        for (char& c : entry.name) c = 0;
    }
}

}  // namespace vireo::battle
