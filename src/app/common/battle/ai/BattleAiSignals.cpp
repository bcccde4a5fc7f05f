/*
 * Keeps a fixed table of named signals and a small array of counters, both file-level state shared
 * by the whole program. A post fills the first unused slot, a clear puts matching slots back to
 * their defaults, and a lookup passes over unused slots. No function here takes a lock, so the
 * caller has to hold the one that guards both.
 */
#include <app/common/battle/ai/BattleAiSignals.h>
#include <util/lib_sys/DebugLog.h>

namespace vireo::battle {

namespace {
constexpr std::uint32_t kRoleBattle = 14;
BattleAiSignal gSignals[kBattleAiSignalCount];
std::int32_t gCounters[kBattleCounterCount] = {};
bool inRange(std::int32_t index) { return index >= 0 && index < kBattleCounterCount; }
}  // namespace

bool postBattleAiSignal(const FixedName& name, std::int32_t timeMs, std::int32_t value, std::int32_t value16) {
    for (BattleAiSignal& s : gSignals) {
        if (s.used) continue;
        s.name = name;
        s.timeMs = timeMs;
        s.value = value;
        // A negative value means none; others keep their low 16 bits, so 70000 is stored as 4464.
        s.value16 = value16 < 0 ? kNoSignalValue16 : (value16 & 0xffff);
        s.used = true;
        return true;
    }
    reportDebugError(nullptr, __FILE__, __LINE__, kRoleBattle, "バトルAIシグナルテーブルがいっぱいです<%s>", name.c_str());
    return false;
}

std::int32_t clearBattleAiSignal(const FixedName& name, std::int32_t value16) {
    std::int32_t cleared = 0;
    for (BattleAiSignal& s : gSignals) {
        if (!s.used || s.name != name) continue;
        // The filter is cut to 16 bits like the stored value, so 70000 still finds a signal posted
        // with 70000.
        if (value16 != kNoSignalValue16 && s.value16 != (value16 & 0xffff)) continue;
        s = BattleAiSignal{};
        ++cleared;
    }
    return cleared;
}

// First means slot order, not age: a new signal may fill an early slot freed by a clear. The
// pointer leads into the table, so its contents change when that slot is cleared.
const BattleAiSignal* findBattleAiSignal(const FixedName& name) {
    for (const BattleAiSignal& s : gSignals)
        if (s.used && s.name == name) return &s;
    return nullptr;
}

void clearBattleAiSignals() {
    for (BattleAiSignal& s : gSignals) s = BattleAiSignal{};
}

bool setBattleCounter(std::int32_t index, std::int32_t value) {
    if (!inRange(index) || value < 0) return false;
    gCounters[index] = value;
    return true;
}

std::int32_t battleCounter(std::int32_t index) { return inRange(index) ? gCounters[index] : 0; }

void incrementBattleCounter(std::int32_t index) {
    if (inRange(index)) ++gCounters[index];
}

void decrementBattleCounter(std::int32_t index) {
    if (inRange(index) && gCounters[index] > 0) --gCounters[index];
}

void resetBattleCounters() {
    for (std::int32_t& c : gCounters) c = 0;
}

}  // namespace vireo::battle
