// What the field debug page sets in the field AI, and what the field AI counts for it: the
// development switches (0 at start; relaxed atomics, set on the kit's thread and read by the
// field update), the live and highest counts of the AI's object kinds, and the names of the
// non-player characters' idle actions.
#pragma once
#include <app/common/scene/himove/SceneAiStopSwitches.h>

#include <atomic>
#include <cstdint>

namespace vireo::field::ai {

struct FieldAiDebugSwitches {
    static inline std::atomic<std::int32_t> talkMode{0};
    // The idle action every non-player character is made to take, 0-124.
    static inline std::atomic<std::int32_t> forcedIdleAction{0};
    // 0 as is, 1 enemies detect the player at once, 2 never.
    static inline std::atomic<std::int32_t> detectionMode{0};
    static inline std::atomic<std::int32_t> runningGeneratorDisplay{0};
    static inline std::atomic<std::int32_t> suspendedGeneratorDisplay{0};
    static inline std::atomic<std::int32_t> runningFactorDisplay{0};
    // The stop switches are the scene's: its movement controls, below the field, read them too.
    static std::atomic<std::int32_t>& npcAiStopped() { return scene::gNpcAiStopped; }
    static std::atomic<std::int32_t>& enemyAiStopped() { return scene::gEnemyAiStopped; }
};

// The field AI's objects by kind: how many live now and the most that lived at once.
class FieldAiCounters {
public:
    enum Kind : std::int32_t { kAi, kItem, kItemOnOff, kFactor, kGenerator, kKindCount };
    static void add(Kind kind, std::int32_t delta);
    static std::int32_t current(Kind kind);
    static std::int32_t highest(Kind kind);
    // Both counts of every kind back to 0 (tests).
    static void reset();
};

constexpr std::int32_t kIdleActionCount = 125;
// The idle action's name; "" for an action outside 0-124 and for one whose name is not known.
const char* idleActionName(std::int32_t action);

}  // namespace vireo::field::ai
