// Tilts a joint to follow the ground beneath it: one probe turns the joint's up direction
// onto the ground normal, two probes turn the line between them onto the ground under them.
// The turn is weighted by a fade weight and smoothed over 0.2 s whenever the ground
// configuration (the contact) changes.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Common/ISceneObject/IIKRaycast.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Raycast.h>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

class JointPlacement;

struct JointProbe {
    ::Varn::Kiva::Engine::Math::Vector offset{0, 0, 0, 0};  // in the probe joint's frame
    ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast::Record hit{};  // cleared: no body
    bool hitFound = false;  // the last cast hit a body
    JointPlacement* constraint = nullptr;
    std::int32_t joint = -1;
    float startHeight = 0.0f;  // the ray starts this far above the probe point
    float rayLength = 0.0f;
    float soleHeight = 0.0f;  // kept between the probe point and the ground
    std::int32_t rayId = -1;
    bool enabled = false;
    bool floating = true;
};

class JointPlacement final : public RotationConstraint {
public:
    // The ground configuration: no ground, probe 1 only (or no probe 2), probe 2 only, both.
    enum Contact : std::int32_t { kNoContact = 0, kNoGround = 1, kFirstOnly = 2, kSecondOnly = 3, kBoth = 4 };
    static constexpr float kContactBlend = 0.2f;

    JointPlacement(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& descriptor);

    void Update(const std::int32_t* frameTicks) override;
    void PreSolve() override;
    std::int32_t GetRaycastCount() const override { return probes_[1].enabled ? 2 : 1; }
    std::int32_t AssignRaycastIds(std::int32_t firstId) override;
    void SetEnabled(bool on) override;
    void EnableAt(float blendTime, const Vector&, const Quaternion&) override { FadeIn(blendTime); }
    void FadeIn(float blendTime) override;
    void FadeOut(float blendTime) override;
    float GetRemainingBlendTime() const override;
    void DrawDebug(std::int32_t level) override;

    void SetGroundRotation(const Quaternion& rotation, std::int32_t contact);
    // True when the ray found ground; a disabled probe or a layer without ray casts gives
    // false (the latter floating).
    bool CastProbe(JointProbe& probe, bool reuseSurface);

    const JointProbe& GetProbe(std::int32_t i) const { return probes_[i & 1]; }
    float GetBlendWeight() const { return weight_; }  // the fade-in and fade-out weight
    const IKRotationBlend& GetGroundRotation() const { return ground_; }
    std::int32_t GetLastContact() const { return lastContact_; }

private:
    void BuildProbe(JointProbe& probe, const IKDataJointProbe& record);
    Vector ProbePoint(const JointProbe& probe, bool animated);

    JointProbe probes_[2];
    IKRotationBlend ground_;
    float weightStart_ = 0.0f;
    float weightGoal_ = 0.0f;
    float weight_ = 0.0f;
    float weightDuration_ = 1.0f;
    float weightElapsed_ = 1.0f;
    std::int32_t lastContact_ = kNoContact;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
