// The battle cinema player as far as the battle spine reaches it: its state (0 idle; 6..10 a
// skip in progress; 11 skipped; 8..12 stopping), its stop, whether work remains, its update.
// Battle cinemas are not built yet: the player stays idle and has no work.
#pragma once
#include <Kiva/Engine/Common/FixedName.h>

#include <cstdint>

namespace vireo::battle {

class BattleCinemaPlayer {
public:
    std::int32_t state() const { return state_; }
    void stop() { state_ = 0; }
    bool stopped() const { return state_ == 0; }
    bool hasWork() const { return false; }
    void update(std::int32_t) {}
    // The cinema it plays (empty while idle) and whether its link holds no cinema.
    const FixedName& cinemaName() const { return name_; }
    bool linkEmpty() const { return true; }

    // Test-only: a player held in a state, as a running cinema would.
    void setStateForTesting(std::int32_t state) { state_ = state; }
    void setPlayingForTesting(std::int32_t state, const FixedName& name) {
        state_ = state;
        name_ = name;
    }

private:
    std::int32_t state_ = 0;
    FixedName name_{};
};

}  // namespace vireo::battle
