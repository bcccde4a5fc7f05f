// The common base of the IK constraints and the three simple kinds: a position goal, a
// rotation goal and both (pose). Targets are held in world space with a timed blend channel
// each; Update runs every frame whether the constraint is enabled or not, so a disabled
// constraint keeps following its joint and holds the animated pose when enabled again.
#pragma once
#include <Kiva/Engine/Common/ISceneObject/IIKController.h>
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKData.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKTransform.h>

#include <cstdint>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class IKLayer;
class IKPoseBuffer;

namespace ISO = ::Varn::Kiva::Engine::Common::ISceneObject;

// A rotation channel: slerped instead of interpolated linearly.
struct IKRotationBlend {
    ::Varn::Kiva::Engine::Math::Quaternion start{};
    ::Varn::Kiva::Engine::Math::Quaternion goal{};
    ::Varn::Kiva::Engine::Math::Quaternion current{};
    float duration = 1.0f;
    float elapsed = 1.0f;
};

class IKConstraint : public ISO::IIKConstraint, public SceneObjectMemoryObject {
public:
    enum Flag : std::uint32_t {
        kEnabled = 0x1,
        kReuseGround = 0x2,
        kRotationHeld = 0x4,
        kAffectsPosition = 0x10,
        kAffectsRotation = 0x20,
        kTrackOwnJoint = 0x40,
        kPositionFollowsTarget = 0x80,
        kRotationFollowsTarget = 0x100,
        kKeepOwnHeight = 0x200,
        kFadingOut = 0x400,
        kResyncPending = 0x800,
        kAimInJointSpace = 0x1000,
        kAimAtReferenceHeight = 0x2000,
    };

    IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind);
    IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);

    // Kinds 0-2; null for any other kind or when memory cannot be had.
    static IKConstraint* CreateConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind);
    // Null for a skipped descriptor, an absent joint (joint -1, reported), a kind not built
    // here or a failed allocation.
    static IKConstraint* CreateConstraintFromData(IKLayer* layer, std::int32_t joint, std::int32_t node,
                                                  const IKDataConstraint& descriptor);

    void Update(const std::int32_t* frameTicks) override;
    void PreSolve() override {}
    void OnRootMoved() override {}
    void PostSolve() override {}
    void Reset() override { RequestResync(); }
    void RequestResync() override;
    void SetObserver(ISO::IIKConstraintObserver* observer) override { observer_ = observer; }
    ISO::IIKConstraintObserver* GetObserver() const override { return observer_; }
    ModelObject* GetModelObject() const override;
    std::int32_t GetJointIndex() const override { return joint_; }
    std::int32_t GetNodeIndex() const override { return node_; }
    std::int32_t GetKind() const override { return kind_; }
    std::int32_t GetRaycastCount() const override { return 0; }
    std::int32_t AssignRaycastIds(std::int32_t firstId) override { return firstId; }
    bool IsEnabled() const override { return (flags_ & kEnabled) != 0; }
    void SetEnabled(bool on) override { SetFlag(kEnabled, on); }
    void EnableAt(float, const Vector&, const Quaternion&) override { SetEnabled(true); }
    void FadeIn(float) override { SetEnabled(true); }
    void FadeOut(float) override { flags_ |= kFadingOut; }
    bool IsFadingOut() const override { return (flags_ & kFadingOut) != 0; }
    float GetRemainingBlendTime() const override { return 0.0f; }
    bool IsReuseGround() const override { return (flags_ & kReuseGround) != 0; }
    void SetReuseGround(bool on) override { SetFlag(kReuseGround, on); }
    bool IsTrackingOwnJoint() const override { return (flags_ & kTrackOwnJoint) != 0; }
    void SetTrackOwnJoint(bool on) override { SetFlag(kTrackOwnJoint, on); }
    bool IsTrackingTargetJoint() const override {
        return (flags_ & (kPositionFollowsTarget | kRotationFollowsTarget)) != 0;
    }
    std::int32_t SetPositionTargetJoint(bool follow, bool keepOwnHeight, std::int32_t nodeIndex) override;
    std::int32_t SetRotationTargetJoint(bool follow, std::int32_t nodeIndex) override;
    bool AffectsPosition() const override { return (flags_ & kAffectsPosition) != 0; }
    bool AffectsRotation() const override { return (flags_ & kAffectsRotation) != 0; }
    bool IsRotationHeld() const override { return (flags_ & kRotationHeld) != 0; }
    void SetRotationHeld(bool on) override { SetFlag(kRotationHeld, on); }
    Vector GetModelTargetPosition() const override;
    Quaternion GetModelTargetRotation() const override;
    void DrawDebug(std::int32_t level) override;

    std::uint32_t GetFlags() const override { return flags_; }
    void SetFlags(std::uint32_t bits, bool on) override { SetFlag(bits, on); }
    float GetWeight() const override { return weight_; }
    void SetWeight(float weight) override { weight_ = weight; }
    std::int32_t GetTargetJointIndex() const { return targetJoint_; }
    IKLayer* GetLayer() const { return layer_; }

protected:
    IKPoseBuffer& Pose() const;
    // The common drawing (target sphere, axes, joint name) in the given colour.
    void DrawBase(std::int32_t level, const float colour[4]);
    void SetFlag(std::uint32_t bit, bool on) { flags_ = on ? (flags_ | bit) : (flags_ & ~bit); }
    std::int32_t TargetJointOf(std::int32_t nodeIndex) const;

    IKLayer* layer_;
    std::int32_t kind_;
    std::int32_t node_;
    std::int32_t joint_;
    std::uint32_t flags_ = 0;
    std::int32_t targetJoint_ = -1;
    ISO::IIKConstraintObserver* observer_ = nullptr;
    float weight_ = 1.0f;
};

class PositionConstraint : public IKConstraint {
public:
    using IKConstraint::IKConstraint;
    void Update(const std::int32_t* frameTicks) override;
    void Reset() override;
    void SetEnabled(bool on) override;
    void EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) override;
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    float GetRemainingBlendTime() const override { return position_.duration - position_.elapsed; }
    bool AffectsRotation() const override { return false; }
    void SetTargetPosition(const Vector& position) override;
    Vector GetTargetPosition() const override { return position_.current; }

protected:
    IKBlend position_{Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 1.0f, 1.0f};
};

class RotationConstraint : public IKConstraint {
public:
    using IKConstraint::IKConstraint;
    void Update(const std::int32_t* frameTicks) override;
    void Reset() override;
    void SetEnabled(bool on) override;
    void EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) override;
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    float GetRemainingBlendTime() const override { return rotation_.duration - rotation_.elapsed; }
    bool AffectsPosition() const override { return false; }
    void SetTargetRotationFromMatrix(const Matrix44& m) override;
    void SetTargetRotationFromEuler(const Vector& angles) override;
    void SetTargetRotation(const Quaternion& rotation) override;
    Quaternion GetTargetRotation() const override { return rotation_.current; }

protected:
    IKRotationBlend rotation_;
};

// Turns its joint so that one of its axes points at a world point, seen from a reference
// joint, with an optional up axis kept upward; the turn is limited to a maximum angle and
// blended like a rotation goal. The target rotation is computed whenever a solver asks.
class DirectionConstraint : public RotationConstraint {
public:
    static constexpr std::int32_t kNoAxis = 3;

    DirectionConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);

    // (up, aim) -> the third axis; kNoAxis when up is kNoAxis or equals aim.
    static std::int32_t SideAxis(std::int32_t up, std::int32_t aim);

    void Update(const std::int32_t* frameTicks) override;
    void SetTargetRotationFromMatrix(const Matrix44&) override {}
    void SetTargetRotationFromEuler(const Vector&) override {}
    void SetTargetRotation(const Quaternion&) override {}
    Quaternion GetTargetRotation() const override;
    void SetReferencePoint(const Vector& point) override { aim_ = point; }
    void DrawDebug(std::int32_t level) override;

    std::int32_t GetAimAxis() const { return aimAxis_; }
    std::int32_t GetUpAxis() const { return upAxis_; }
    std::int32_t GetSideAxis() const { return sideAxis_; }
    std::int32_t GetReferenceJoint() const { return reference_; }
    float GetMaxAngle() const { return maxAngle_; }
    void SetMaxAngle(float radians) { maxAngle_ = radians; }

protected:
    // The common drawing in the family's colour, then an arrow from the joint to the aim point.
    void DrawDirection(std::int32_t level, const float colour[4]);
    // The aim: the blend's goal recomputed and its current value returned.
    Quaternion Aim();
    Vector ReferencePosition();

    Vector aim_{0, 0, 0, 1};
    Quaternion animated_{};
    std::int32_t reference_;
    float maxAngle_ = 3.1415927f;
    std::int32_t aimAxis_;
    std::int32_t upAxis_;
    std::int32_t sideAxis_;
};

class PoseConstraint : public IKConstraint {
public:
    PoseConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind);
    PoseConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);
    void Update(const std::int32_t* frameTicks) override;
    void Reset() override;
    void SetEnabled(bool on) override;
    void EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) override;
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    float GetRemainingBlendTime() const override { return position_.duration - position_.elapsed; }
    void SetTargetPosition(const Vector& position) override;
    Vector GetTargetPosition() const override { return position_.current; }
    void SetTargetRotationFromMatrix(const Matrix44& m) override;
    void SetTargetRotationFromEuler(const Vector& angles) override;
    void SetTargetRotation(const Quaternion& rotation) override;
    Quaternion GetTargetRotation() const override { return rotation_.current; }

protected:
    IKBlend position_{Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), Vector(0, 0, 0, 1), 1.0f, 1.0f};
    IKRotationBlend rotation_;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
