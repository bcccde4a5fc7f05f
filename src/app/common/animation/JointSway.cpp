/*
 * Adds small offsets to the joints of kind kChainJointKind, one class by fixed pattern, the other
 * by random swings. Each update turns elapsed ticks into a phase, works out an offset in model
 * space and hands it to push, which rotates it by the model's rotation and adds it to what the
 * joint already carries.
 */
#include <app/common/animation/JointSway.h>

#include <util/lib_gf/ProgramRandom.h>

#include <cmath>

namespace vireo::animation {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
constexpr float kTwoPi = 6.2831855f;
constexpr float kTicksPerSecond = 300000.0f;

void push(ChainJoints& joints, std::int32_t i, const Math::Vector& modelOffset) {
    Math::Vector* offset = joints.externalOffset(i);
    if (!offset) return;
    const Math::Vector world = joints.modelRotation().rotateVector(modelOffset);
    offset->x += world.x;
    offset->y += world.y;
    offset->z += world.z;
}
}  // namespace

Math::Vector JointSway::patternOffset(std::uint8_t pattern, float phase) {
    switch (pattern) {
    case 0: return Math::Vector{0.01f, 0.04f, 0.0f, 0.0f};
    case 1: return Math::Vector{0.08f * std::sin(phase), 0.05f, 0.0f, 0.0f};
    case 2: return Math::Vector{0.0f, -0.05f, 0.04f, 0.0f};
    case 3: return Math::Vector{0.05f, -0.05f, 0.0f, 0.0f};
    case 4: return Math::Vector{0.0f, 0.08f, 0.0f, 0.0f};
    default: return Math::Vector{0.0f, 0.0f, 0.0f, 0.0f};
    }
}

void JointSway::update(std::int64_t ticks) {
    if (ticks < 1 || !joints_) return;
    // Nine radians a second: 5000 ticks add 0.15, and a full turn takes about 0.7 seconds.
    phase_ += float(ticks) / kTicksPerSecond * 9.0f;
    if (phase_ > kTwoPi) phase_ -= kTwoPi;
    const Math::Vector offset = patternOffset(pattern_, phase_);
    for (std::int32_t i = 0; i < joints_->jointCount(); ++i)
        if (joints_->jointKind(i) == kChainJointKind) push(*joints_, i, offset);
}

RandomJointSway::RandomJointSway(ChainJoints* joints) : joints_(joints) {
    const std::int32_t n = joints_ ? joints_->jointCount() : 0;
    directions_.assign(std::size_t(n > 0 ? n : 0), Math::Vector{0, 0, 0, 1});
    // Starting at a full turn makes the first step at positive speed cross the limit and draw a
    // direction; the initial directions have zero x, y and z.
    phases_.assign(directions_.size(), kTwoPi);
}

void RandomJointSway::update(std::int64_t ticks) {
    if (!enabled_ || ticks <= 0 || !joints_) return;
    const std::int32_t n = std::int32_t(phases_.size()) < joints_->jointCount() ? std::int32_t(phases_.size())
                                                                                : joints_->jointCount();
    for (std::int32_t i = 0; i < n; ++i) {
        if (joints_->jointKind(i) != kChainJointKind) continue;
        float& phase = phases_[std::size_t(i)];
        phase += float(ticks) / kTicksPerSecond * 30.0f * speed_;
        if (phase > kTwoPi) {
            phase -= kTwoPi;
            const float a = Gf::randomFloat() * kTwoPi, b = Gf::randomFloat() * kTwoPi, c = Gf::randomFloat() * kTwoPi;
            directions_[std::size_t(i)] = Math::Quaternion::fromEuler(a, b, c).rotateVector(Math::Vector{1, 0, 0, 0});
            // One amplitude serves all joints: a redraw for one also applies to those after it and
            // to later updates, until the next redraw.
            amplitude_ = minAmplitude_ + Gf::randomFloat() * (maxAmplitude_ - minAmplitude_);
        }
        const float s = std::sin(phase);
        // Pushes come only around the crests of the sine, at 0.15 to 0.3 times the amplitude, and
        // point the opposite way in the second half turn.
        if (std::fabs(s) <= 0.5f) continue;
        const Math::Vector& d = directions_[std::size_t(i)];
        const float k = s * 0.3f * amplitude_;
        push(*joints_, i, Math::Vector{d.x * k, d.y * k, d.z * k, 0.0f});
    }
}

}  // namespace vireo::animation
