/*
 * Sets two joint angles from the absolute world time, so the step argument is unused and missed
 * updates add no drift.
 */
#include <app/common/animation/PombitWand.h>

#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>

namespace vireo::animation {

namespace {
std::atomic<WorldClock> gClock{nullptr};
constexpr std::uint64_t kHourTicks = 45000000;
constexpr std::uint64_t kDayTicks = 1080000000;
constexpr float kTwoPi = 6.2831855f;
}  // namespace

void setWorldClock(WorldClock clock) { gClock.store(clock); }

// The half turn added before truncating makes it round to the nearest whole turn: 7.854 gives
// 1.75, so one turn comes off and 1.571 remains.
float wrapAngleTurns(float x) {
    const float s = x >= 0.0f ? 3.1415927f : -3.1415927f;
    const float q = float((double(x) + double(s)) / double(kTwoPi));
    const float n = std::trunc(q);
    return float(double(x) - double(n) * double(kTwoPi));
}

PombitWand::PombitWand(PoseJoints* joints) : joints_(joints) {
    if (!joints_) return;
    long_ = joints_->findJoint("long");
    short_ = joints_->findJoint("short");
}

void PombitWand::update(std::int64_t) {
    // Loaded once, so a clock removed by another thread cannot become null between the test and
    // the call.
    const WorldClock clock = gClock.load();
    if (!clock) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[PombitWand] no world clock: the hands stay\n");
        return;
    }
    if (!joints_) return;
    const std::uint64_t time = clock();
    const float h = float(double(time % kHourTicks) / double(kHourTicks));
    const float d = float(double(time % kDayTicks) / double(kDayTicks));
    if (Vector* v = joints_->rotationOffset(long_)) v->z = wrapAngleTurns(h * kTwoPi);
    // At 15 hours d is 0.625, which gives 7.854 and wraps to a quarter turn.
    if (Vector* v = joints_->rotationOffset(short_)) v->z = wrapAngleTurns(d * kTwoPi * 2.0f);
}

}  // namespace vireo::animation
