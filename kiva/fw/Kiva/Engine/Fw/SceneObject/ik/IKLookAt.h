// A direction constraint that does not jump to a new point: the point becomes look angles
// (Euler angles, one per axis) kept inside limits and approached with a limited speed,
// acceleration and deceleration, with a dead zone around the present look direction. Its
// followers (eyes, for instance) look at the point within that dead zone at once, or move
// passively with a reference joint.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>

#include <vector>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

struct LookAtLimits {
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    Vector upper{0, 0, 0, 0};
    Vector lower{0, 0, 0, 0};
    Vector rangeUpper{0, 0, 0, 0};  // dead zone above the current angles
    Vector rangeLower{0, 0, 0, 0};  // dead zone below (0 or negative)
    Vector maximumSpeed{0, 0, 0, 0};
    Vector acceleration{0, 0, 0, 0};
    Vector deceleration{0, 0, 0, 0};
    float turnTime = 0.0f;
    float accelerationTime = 0.0f;
    float decelerationTime = 0.0f;
};

class LookAtJoint final : public DirectionConstraint {
public:
    enum : std::uint32_t { kPassive = 0x4000, kMirrored = 0x8000 };

    LookAtJoint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& header,
                const IKDataFollower& follower);

    void Update(const std::int32_t* frameTicks) override;
    void PostSolve() override;
    void DrawDebug(std::int32_t level) override;

    bool IsPassive() const { return (flags_ & kPassive) != 0; }
    bool IsMirrored() const { return (flags_ & kMirrored) != 0; }

private:
    // The joint seen from the reference joint in the animated pose.
    IKTransform AnimatedRelative();

    IKTransform referenceLocal_;
    float maxMove_[3];
    float weight_;
};

class LookAt final : public DirectionConstraint {
public:
    enum : std::uint32_t { kPointGiven = 0x10000 };
    enum State : std::int32_t { kIdle = 0, kAccelerating = 1, kCruising = 2, kDecelerating = 3 };

    LookAt(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);
    ~LookAt() override;

    void Update(const std::int32_t* frameTicks) override;
    void PostSolve() override;
    void EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) override;
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    void SetReferencePoint(const Vector& point) override;
    Vector GetReferencePoint() const override { return lookAt_; }
    void DrawDebug(std::int32_t level) override;

    // The look angles toward a world point; the present angles when the point is at the joint.
    Vector ComputeLookAngles(const Vector& worldPoint);
    // Maximum angle = the largest absolute component of the active limits.
    void UpdateMaxAngle();
    // The named angle set writes the side-axis limits from its first pair (negated) and the
    // up-axis limits from its second, a pair of two zeros left alone.
    bool ApplyAngleSet(const FixedName& name) override;
    void RestoreLimits() override;

    LookAtLimits& GetActiveLimits() { return active_; }
    const LookAtLimits& GetLoadedLimits() const { return loaded_; }
    const Vector& GetCurrentAngles() const { return current_; }
    const Vector& GetAngularSpeed() const { return speed_; }
    std::int32_t GetState() const { return state_; }
    std::int32_t GetFollowerCount() const { return std::int32_t(followers_.size()); }
    LookAtJoint* GetFollower(std::int32_t i) const;
    const Vector& GetFollowerPoint() const { return followerPoint_; }

private:
    void LookUpdate(float dt);
    Vector Clamped(const Vector& angles) const;

    Vector lookAt_{0, 0, 0, 1};
    Vector current_{0, 0, 0, 0};
    Vector speed_{0, 0, 0, 0};
    Vector acceleration_{0, 0, 0, 0};
    LookAtLimits loaded_;
    LookAtLimits active_;
    std::int32_t state_ = kIdle;
    std::vector<LookAtJoint*> followers_;  // owned; a null entry is a follower that could not be made
    Vector followerPoint_{0, 0, 0, 1};
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
