// Two small pushes on a model's physics chain joints, added to their external offsets once a
// frame (elapsed ticks of 1/300,000 second): JointSway one of five fixed offset patterns
// (pattern 1 a sine), RandomJointSway random short swings while enabled. Both borrow the
// chain joints for their life. The thread that updates the model.
#pragma once
#include <app/common/animation/ChainJoints.h>

#include <cstdint>
#include <vector>

namespace vireo::animation {

class JointSway {
public:
    explicit JointSway(ChainJoints* joints) : joints_(joints) {}
    virtual ~JointSway() = default;
    void update(std::int64_t ticks);
    void setPattern(std::uint8_t pattern) { pattern_ = pattern; }
    std::uint8_t pattern() const { return pattern_; }
    float phase() const { return phase_; }
    // The pattern's offset in model space at a phase.
    static ::Varn::Kiva::Engine::Math::Vector patternOffset(std::uint8_t pattern, float phase);

private:
    ChainJoints* joints_;
    float phase_ = 0.0f;
    std::uint8_t pattern_ = 0;
};

class RandomJointSway {
public:
    // One direction and phase per joint of the physics controller (none without joints).
    explicit RandomJointSway(ChainJoints* joints);
    virtual ~RandomJointSway() = default;
    void update(std::int64_t ticks);
    void setEnabled(bool on) { enabled_ = on ? 1 : 0; }
    bool isEnabled() const { return enabled_ != 0; }
    void setSpeed(float speed) { speed_ = speed; }
    void setAmplitudeRange(float low, float high) { minAmplitude_ = low, maxAmplitude_ = high; }
    float phase(std::int32_t joint) const { return phases_[std::size_t(joint)]; }

private:
    ChainJoints* joints_;
    std::vector<::Varn::Kiva::Engine::Math::Vector> directions_;
    std::vector<float> phases_;
    float speed_ = 1.0f;
    float minAmplitude_ = 0.0f;
    float maxAmplitude_ = 1.0f;
    float amplitude_ = 1.0f;
    std::uint8_t enabled_ = 0;
};

}  // namespace vireo::animation
