// The thrown body: a ballistic arc from one point to another, planned here and flown one
// fixed step a frame.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/core/SceneSingletons.h>

#include <algorithm>
#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

namespace {

constexpr float kMinimumSpan = 1.7f;
constexpr float kArcHeightFactor = 0.17f / 1.7f * 1.2f;
// 9.8 per second squared, converted to frames at 30 a second: 9.8 / 30 / 30, about 0.0109.
constexpr float kGravityPerFrame = 9.8f / 900.0f;
constexpr float kLaunchSpeedFactor = 9.8f / 30.0f * 1.05f;
constexpr float kFramesPerSecond = 30.0f;
// Flight seconds added per step, close to four frames of 1/30, so a flight of 1.0 s takes about 8
// steps.
constexpr float kStep = 0.1332f;
constexpr float kMaxStepLength = 1.5f;
constexpr float kFlightOver = 10000.0f;

float framesToFall(float height) {
    // Solves height = g * n * (n + 1) / 2 for n, a fall summed frame by frame. A height of 0.204
    // gives about 5.6 frames. The height must not be negative.
    return (std::sqrt(height * 8.0f / kGravityPerFrame + 1.0f) - 1.0f) * 0.5f;
}

}  // namespace

void Scene::planThrow(const Vector& start, const Vector& target) {
    thrownPosition_ = Vector(start.x, start.y, start.z, 1.0f);
    if (thrownBody_) thrownBody_->SetPosition(thrownPosition_);
    throwTarget_ = target;
    throwPending_ = 1;
    const Vector d(target.x - start.x, target.y - start.y, target.z - start.z, target.w - start.w);
    // A drop shortens the span and so flattens the arc: 4 across and 3 down gives 5 - 6 = -1,
    // which is then raised to 1.7.
    float span = d.y < 0.0f ? 2.0f * d.y + std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z)
                            : std::sqrt(d.x * d.x + d.z * d.z);
    // The minimum keeps the peak at least 0.204 above both ends, so the duration used as a divisor
    // below is not zero.
    span = std::max(span, kMinimumSpan);
    const float peak = std::max(start.y, target.y) + kArcHeightFactor * span;
    const float up = framesToFall(peak - start.y);
    const float down = framesToFall(peak - target.y);
    throwDuration_ = (up + down) / kFramesPerSecond;
    throwTime_ = 0.0f;
    throwVelocity_ =
        Vector(d.x / throwDuration_, d.y / throwDuration_, d.z / throwDuration_, d.w / throwDuration_);
    // The launch speed follows from the climb time, not from d.y: 5.6 frames up give about 1.9.
    throwVelocity_.y = up * kLaunchSpeedFactor;
}

void Scene::launchThrow() {
    // Each plan can be launched once.
    if (!throwPending_) return;
    throwPending_ = 0;
    throwInFlight_ = 1;
    flags_.fetch_or(kFlagThrownBody);
    if (thrownBody_) thrownBody_->SetActive(true);
    throwSkipStep_ = 0;
}

void Scene::stopThrow() {
    throwPending_ = 0;
    throwInFlight_ = 0;
    flags_.fetch_and(~kFlagThrownBody);
    if (thrownBody_) thrownBody_->SetActive(false);
    throwSkipStep_ = 0;
}

void Scene::planPlayerJump() {
    SceneObject* player = findObject(-2);
    Vector target;
    JumpTargetInfo* jumps = JumpTargetInfo::getInstance();
    if (player && jumps && jumps->findJumpTarget(player->handle(), &target))
        planThrow(player->getWorldPosition(), target);
    else
        stopThrow();
}

std::int32_t Scene::isPlayerOutsideJumpMode() {
    logAbsentOnce("the move controls (the player's jump mode)");
    return 1;
}

void Scene::stepThrownBody() {
    if ((flags_.load() & kFlagThrownBody) == 0) return;
    if (throwSkipStep_) {
        throwSkipStep_ = 0;
        return;
    }
    throwTime_ += kStep;
    const Vector& p = thrownPosition_;
    const Vector& t = throwTarget_;
    const float tx = p.x - t.x, ty = p.y - t.y, tz = p.z - t.z;
    if (std::sqrt(tx * tx + ty * ty + tz * tz) <= 0.00001f) {
        flags_.fetch_and(~kFlagThrownBody);
        throwInFlight_ = 0;
        if (thrownBody_) thrownBody_->SetActive(false);
        return;
    }
    Vector step(throwVelocity_.x * kStep, (throwVelocity_.y - throwTime_ * 9.8f) * kStep,
                throwVelocity_.z * kStep, 0.0f);
    const float length = std::sqrt(step.x * step.x + step.y * step.y + step.z * step.z);
    if (length > kMaxStepLength) {
        const float k = kMaxStepLength / length;
        step = Vector(step.x * k, step.y * k, step.z * k, 0.0f);
        // Gives back the time of the part cut off: a step of length 3 is halved and 0.0666 s is
        // returned.
        throwTime_ -= (1.0f - k) * kStep;
    }
    const float rx = t.x - p.x, rz = t.z - p.z;
    // Zero or less means the step leads away from the target, or the body is already level with it
    // in x and z.
    const bool passes = rx * step.x + rz * step.z <= 0.0f;
    const bool targetNotBelow = t.y >= p.y + step.y;
    if (throwTime_ >= throwDuration_ - kStep || passes) {
        step.x = rx;
        step.z = rz;
        if (targetNotBelow) step.y = t.y - p.y;
    } else if (step.y < 0.0f && targetNotBelow) {
        // Covers half the remaining height, so the body does not sink past the target before it
        // arrives.
        step.y = (t.y - p.y) * 0.5f;
    }
    const float hx = rx - step.x, hz = rz - step.z;
    // Keeps later steps in the landing branch above. A body still 4 above the target then falls
    // 1.5, 1.5 and 1.
    if (std::sqrt(hx * hx + hz * hz) <= 0.0001f) throwTime_ = kFlightOver;
    // Copies the target exactly, so rounding cannot keep the arrival test from passing on the next
    // call.
    if (throwTime_ >= throwDuration_ && std::fabs(t.y - (p.y + step.y)) <= 0.01f)
        thrownPosition_ = Vector(t.x, t.y, t.z, 1.0f);
    else
        thrownPosition_ = Vector(p.x + step.x, p.y + step.y, p.z + step.z, 1.0f);
    if (thrownBody_) thrownBody_->SetPosition(thrownPosition_);
}

}  // namespace vireo::scene
