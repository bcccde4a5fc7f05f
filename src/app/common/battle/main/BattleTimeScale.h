// A timed change of the battle's speed: from the speed it starts at to a peak and back, in
// thousandths (1,000 normal), over a wait, an ease in, a hold and an ease out measured on the
// battle clock. The battle main object runs one (BattleMainTimeScale.cpp).
#pragma once
#include <app/common/battle/main/BattleTime.h>

#include <cstdint>

namespace vireo::battle {

struct BattleTimeScaleTransition {
    std::int32_t current = 1000;
    std::int32_t from = 1000;
    std::int32_t to = 1000;
    std::int32_t fadeIn = 0;
    std::int32_t delay = 0;
    std::int32_t hold = 0;
    std::int32_t fadeOut = 0;
    BattleStopwatch watch;
    // 0 waiting, 1 easing in, 2 holding, 3 easing out, 4 done.
    std::int32_t phase = 0;

    // Starts from the current speed.
    void start(std::int32_t peak, std::int32_t fadeInMs, std::int32_t delayMs, std::int32_t holdMs,
               std::int32_t fadeOutMs);
    // Moves `current` to the watch's time; true once the transition is done (back at `from`).
    // The watch's time less the delay is measured against the delay again, so the wait lasts
    // twice the delay.
    bool step();
    void resetCurrent() { current = 1000; }
};

}  // namespace vireo::battle
