// The clock-faced wand prop ("w022"): its joint "long" turns once an in-game hour and "short"
// twice an in-game day, from the world clock. The clock comes through setWorldClock, which
// the program installs at start-up; without one the wand stays as it is (said once). Borrows
// the joints for its life. The thread that updates the model.
#pragma once
#include <app/common/animation/PoseJoints.h>

#include <cstdint>

namespace vireo::animation {

// The world clock in ticks; null removes it.
using WorldClock = std::uint64_t (*)();
void setWorldClock(WorldClock clock);

// x taken into [-pi, pi] by whole turns (exactly pi gives -pi, -pi gives pi).
float wrapAngleTurns(float x);

class PombitWand {
public:
    explicit PombitWand(PoseJoints* joints);
    virtual ~PombitWand() = default;
    void update(std::int64_t step);

private:
    PoseJoints* joints_;
    std::int32_t long_ = -1;
    std::int32_t short_ = -1;
};

}  // namespace vireo::animation
