// The battle's four time types. BattleStopwatch marks the battle clock (`clockMs`, which runs in
// every battle update, held or not); the others mark the battle time (`battleTimeMs`, which runs
// only while the fight runs). Both read the resident battle main object and read 0 without one.
// The caller guards them as it guards the battle main object.
#pragma once
#include <cstdint>

namespace vireo::battle {

// The battle clock and the battle time of the resident object (0 without one).
std::int32_t battleClockNow();
std::int32_t battleTimeNow();

struct BattleStopwatch {
    std::int32_t mark = 0;
    void reset() { mark = battleClockNow(); }
    std::int32_t elapsed() const { return battleClockNow() - mark; }
    // The elapsed time, then the mark moves to now.
    std::int32_t restart() {
        const std::int32_t now = battleClockNow();
        const std::int32_t spent = now - mark;
        mark = now;
        return spent;
    }
};

struct BattleTimeStamp {
    static constexpr std::int32_t kDisarmedSpan = 0x20000000;
    std::int32_t mark = 0;
    void reset() { mark = battleTimeNow(); }
    std::int32_t elapsed() const { return battleTimeNow() - mark; }
    std::int32_t restart() {
        const std::int32_t now = battleTimeNow();
        const std::int32_t spent = now - mark;
        mark = now;
        return spent;
    }
    // Marks far in the past, so elapsed is always at least kDisarmedSpan.
    void disarm() { mark = battleTimeNow() - kDisarmedSpan; }
};

// A rate added up over battle time. Starts unarmed ({0, -1.0}); a negative rate or total stops
// the program.
struct BattleRateAccumulator {
    std::int32_t mark = 0;
    float total = -1.0f;
    void arm();
    void add(float rate);
};

// An optional limit on fighting time; a negative limit never expires.
struct BattleLimitTimer {
    std::int32_t accumulated = 0;
    std::int32_t limitMs = 0;
    BattleTimeStamp start;
    std::int32_t parameter = 0;
    std::int32_t running = 0;

    std::int32_t elapsed() const { return accumulated + (running != 0 ? start.elapsed() : 0); }
    std::int32_t remaining() const {
        const std::int32_t left = limitMs - elapsed();
        return left > 0 ? left : 0;
    }
    bool expired() const { return limitMs >= 0 && remaining() == 0; }
    void begin() {
        if (running != 0) return;
        start.reset();
        running = 1;
    }
    void stop() {
        if (running == 0) return;
        accumulated += start.elapsed();
        running = 0;
    }
};

}  // namespace vireo::battle
