// The look-at kind: a chain of joints turned so that a character looks at a world target. Two
// look angles (pitch, negative up; yaw, negative right) follow the target's angles with a
// driven motion (acceleration, speed limits, an arrival ellipse, a dead zone and a random
// re-target interval), are measured against four limits as ratios, and every chain joint turns
// by an Euler rotation blended from eight authored poses, optionally some steps behind the
// look. Stopping turns the look back to the centre and then leaves the joints to the
// animation. Chain joints come from the physics allocator and belong to their object.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

class LookAtIKObject;

// The current look as ratios of the limits; flags bit 0 yaw negative (right), bit 1 pitch negative (up).
struct LookAtSample {
    std::uint8_t flags = 0;
    float pitch = 0.0f, yaw = 0.0f, corner = 0.0f;
};

// Eight poses in the order right-up, right, right-down, left-up, left, left-down, up, down.
struct alignas(16) LookAtJointDegrees {
    Math::Vector poses[8];
};

struct alignas(16) LookAtJoint : Base::Memory::Allocatable {
    enum Pose { kRightUp, kRight, kRightDown, kLeftUp, kLeft, kLeftDown, kUp, kDown, kPoseCount };
    std::int32_t joint = -1;
    std::int32_t delay = 0;
    Math::Vector poses[kPoseCount];  // radians, w 0
    Math::Vector smoothedYaw, smoothedPitch, smoothedCorner;
    Math::Vector appliedOffset, totalOffset;
    LookAtIKObject* owner = nullptr;
    Base::Memory::Array<LookAtJoint*> ancestors;
    Math::Matrix44 from;  // rotation rows and translation captured when a transition began
    float transitionTime = 0.0f, transitionElapsed = 0.0f;

    LookAtJoint() { from.setIdentity(); }
    bool InTransition() const { return transitionTime >= 1e-5f && transitionElapsed < transitionTime; }
};

class alignas(16) LookAtIKObject final : public IKObject {
public:
    // options bits
    enum : std::uint8_t { kDistanceAcceleration = 1, kLimitEasing = 2, kTargetClamping = 4, kReversalDamping = 8 };

    LookAtIKObject();
    ~LookAtIKObject() override;
    // Copies start without a chain (the pools copy a fresh prototype).
    LookAtIKObject(const LookAtIKObject& other);
    LookAtIKObject& operator=(const LookAtIKObject&) = delete;

    // False for a missing record or proxy, or a chain joint that cannot be allocated.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override;
    void Hold() override;
    void Resume() override;
    std::int32_t GetType() const override { return kLookAtType; }
    void Restart() override;
    void Activate() override;
    void PreStep() override { ++stepCount_; }
    void PostStep() override;
    void DebugDraw() override;

    void SetTarget(const Vector& target) { target_ = Vector(target.x, target.y, target.z, 1.0f); }
    void SetTargetWeight(float weight) { targetWeight_ = weight; }
    // Radians; the current angles keep their ratio of the limits.
    void SetLimits(float up, float down, float right, float left);
    // Radians; a transition of the given seconds from the joint's current pose. Indices outside
    // the chain (negative ones included) are ignored.
    void SetJointParams(std::int32_t entry, const LookAtJointDegrees& radians, float seconds);
    // The record's limits and poses again.
    void ResetParameters();

    bool IsFirstStep() const;
    bool IsWaiting() const;
    bool IsRunning() const;
    bool IsHeld() const;
    bool IsStopping() const;
    bool IsActive() const { return active_ != 0; }
    bool IsSettled() const { return settled_ != 0; }
    bool InDeadZone() const { return inDeadZone_ != 0; }
    std::uint8_t GetOptions() const { return options_; }
    std::int32_t GetReferenceJoint() const { return referenceJoint_; }
    std::int32_t GetRetargetAt() const { return retargetAt_; }
    std::int32_t GetMaxDelay() const { return maxDelay_; }
    float GetPitch() const { return pitch_; }
    float GetYaw() const { return yaw_; }
    float GetSpeed() const { return speed_; }
    float GetTargetPitch() const { return targetPitch_; }
    float GetTargetYaw() const { return targetYaw_; }
    bool IsTargetValid() const { return targetValid_ != 0; }
    float GetLimitUp() const { return limitUp_; }
    float GetLimitDown() const { return limitDown_; }
    float GetLimitRight() const { return limitRight_; }
    float GetLimitLeft() const { return limitLeft_; }
    float GetMaxSpeed() const { return maxSpeed_; }
    float GetCentreEase() const { return centreEase_; }
    float GetNearAcceleration() const { return nearAcceleration_; }
    std::int32_t GetReversalMode() const { return reversalMode_; }
    float GetReversalValue() const { return reversalValue_; }
    const LookAtSample& GetSample() const { return sample_; }
    const Matrix44& GetLookFrame() const { return lookFrame_; }
    std::size_t GetHistorySize() const { return history_.Size(); }
    std::size_t GetChainSize() const { return chain_.Size(); }
    const LookAtJoint& GetChainJoint(std::size_t i) const { return *chain_[i]; }
    // The smoothing of one kept pose component towards a new one.
    static float Smooth(float kept, float next);

private:
    void ClearChain();
    bool AddJoint(std::int32_t joint);
    void LoadLimits(const unsigned char* record);
    void LoadPoses(const unsigned char* record);
    void NewRetarget();
    void StepFirst(float dt);
    void StepWaiting(float) {}
    void StepRunning(float dt);
    void StepStopping(float dt);
    void StepHeld(float dt);
    void EvaluateTarget();
    float EdgeFactor(bool pitchAxis) const;
    void DeadZoneTest();
    void Approach(float dt);
    void AdvanceTransitions(float dt);
    LookAtSample SampleOf(float pitch, float yaw) const;
    void Commit();
    void ApplyJoint(LookAtJoint& joint, const LookAtSample& sample);

    std::uint8_t options_ = 0, active_ = 0, settled_ = 0, inDeadZone_ = 0;
    std::int32_t referenceJoint_ = -1;
    std::int32_t retargetMax_ = 0, retargetMin_ = 0, retargetAt_ = 0;
    std::int32_t maxDelay_ = 0, stepCount_ = 0, debugAxis_ = 2;
    float acceleration_ = 0.0f, nearAcceleration_ = 0.0f, speed_ = 0.0f, maxSpeed_ = 0.0f, minSpeed_ = 0.0f;
    float settleSpeed_ = 0.0f, nearDistance_ = 1e-5f, farDistance_ = 1.5708064f;
    std::int32_t reversalMode_ = 0;
    float reversalThreshold_ = 0.01f, reversalValue_ = 0.0f;
    float lastYawStep_ = 0.0f, lastPitchStep_ = 0.0f;
    float deadZoneUp_ = 0.0f, deadZoneDown_ = 0.0f, deadZoneRight_ = 0.0f, deadZoneLeft_ = 0.0f;
    float edgeEase_ = 0.3f, centreEase_ = 1.0f;
    float arriveUp_ = 0.0f, arriveDown_ = 0.0f, arriveRight_ = 0.0f, arriveLeft_ = 0.0f;
    float limitUp_ = 0.0f, limitDown_ = 0.0f, limitRight_ = 0.0f, limitLeft_ = 0.0f;
    float wrapMargin_ = 0.0f;
    float pitch_ = 0.0f, yaw_ = 0.0f;
    float targetWeight_ = 1.0f;
    float pitchOffset_ = 0.0f, yawOffset_ = 0.0f;
    float cornerStartYaw_ = 1.0f, cornerStartPitch_ = 1.0f;
    Vector target_{0, 0, 0, 1};
    Vector eyeOffset_{0, 0, 0, 1};
    Base::Memory::Array<LookAtJoint*> chain_, chainByIndex_;
    LookAtSample sample_;
    Matrix44 lookFrame_;
    std::int32_t targetValid_ = 0;
    float targetPitch_ = 0.0f, targetYaw_ = 0.0f;
    Vector upAxis_, sideAxis_;
    Base::Memory::Array<LookAtSample> history_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
