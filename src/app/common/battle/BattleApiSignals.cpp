/*
 * Turns one AI signal record into a change of the running battle, chosen by the record's type. The
 * battle's lock is taken before the handle is resolved and held through the switch, so the
 * character cannot be looked up in one state and changed in another. Signals and counter 0 belong
 * to the battle as a whole; script bits go to the character's AI.
 */
#include <app/common/battle/BattleAiSignals.h>
#include <app/common/battle/BattleApiSignals.h>
#include <app/common/battle/BattleChara.h>
#include <app/common/battle/BattleMain.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleBattle = 14;
}

void PostBattleAiSignal(const BattleAiSignalRecord& r) {
    BattleMain* battle = BattleMain::instance();
    if (battle == nullptr) return;
    ThreadUtil::MutexExLock guard(&battle->lock);
    BattleChara* chara = battle->scriptChara(r.handle);
    // An unresolved handle passes, so signals and counters work without a character.
    if (chara != nullptr && chara->isPlayerGroup()) return;
    switch (r.type) {
    case 0:
        postBattleAiSignal(r.name, battle->battleTimeMs, r.signalValue, r.value16);
        break;
    case 1:
        clearBattleAiSignal(r.name, r.value16);
        break;
    case 2:
    case 3:
        // A larger bit would reach the AI timers' run bits or past the bit words.
        if (r.bit < 0 || r.bit > 32) {
            reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "AI signal: script bit %d outside 0..32 ignored",
                             r.bit);
        } else if (chara != nullptr) {
            chara->ai.setScriptBit(r.bit, r.type == 2);
        }
        break;
    case 4:
        setBattleCounter(0, r.value);
        break;
    case 5:
        incrementBattleCounter(0);
        break;
    case 6:
        decrementBattleCounter(0);
        break;
    default:
        break;
    }
}

}  // namespace vireo::battle
