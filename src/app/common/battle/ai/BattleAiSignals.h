// The battle AI's signal table and the eight program-wide battle counters: what scripts and the
// enemy AI use to tell one another about events. Signals are 16-character names posted with
// the battle time, a value and an optional 16-bit value; the table holds 32 and reports when
// full. Counters 0..7 refuse negative values. The battle's `lock` guards both.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

constexpr std::int32_t kBattleAiSignalCount = 32;
constexpr std::int32_t kBattleCounterCount = 8;
constexpr std::int32_t kNoSignalValue16 = -1;

struct BattleAiSignal {
    FixedName name{};
    std::int32_t timeMs = 0;
    std::int32_t value = 0;
    std::int32_t value16 = kNoSignalValue16;  // -1 none, else 0..65535
    bool used = false;
};

// False (with a report) when the table is full.
bool postBattleAiSignal(const FixedName& name, std::int32_t timeMs, std::int32_t value,
                        std::int32_t value16 = kNoSignalValue16);
// Clears the signals of that name (with value16 other than -1, only those carrying it); the count cleared.
std::int32_t clearBattleAiSignal(const FixedName& name, std::int32_t value16 = kNoSignalValue16);
// The first signal of that name, null when none.
const BattleAiSignal* findBattleAiSignal(const FixedName& name);
void clearBattleAiSignals();

// False for an index outside 0..7 or a negative value (nothing changes).
bool setBattleCounter(std::int32_t index, std::int32_t value);
// 0 for an index outside 0..7.
std::int32_t battleCounter(std::int32_t index);
void incrementBattleCounter(std::int32_t index);
// Only while above 0.
void decrementBattleCounter(std::int32_t index);
void resetBattleCounters();

}  // namespace vireo::battle
