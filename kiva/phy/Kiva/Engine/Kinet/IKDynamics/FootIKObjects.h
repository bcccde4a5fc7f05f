// The two leg kinds on hip, knee and ankle joints. Foot placement probes the ground below the
// animated ankle, lifts the foot onto it (never below the animation), solves the leg and turns
// the ankle to the slope within angle limits; without an ankle joint a point carried by the
// knee stands for it. Foot fixation captures the ankle's world position and orientation when
// activated and holds the leg there while the body moves. A joint the skeleton lacks keeps
// either kind waiting: nothing is written.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

class alignas(16) FootPlacementIKObject final : public IKObject {
public:
    FootPlacementIKObject();

    // False for a missing record or proxy; otherwise reads the record (kind byte 6) and restarts.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override;
    void Resume() override;
    std::int32_t GetType() const override { return kFootPlacementType; }
    void Restart() override;
    void Activate() override;
    void DebugDraw() override { result_.Draw(); }

    bool IsRaised() const { return raised_ != 0; }
    bool HasAlignmentContact() const { return alignContact_ != 0; }
    bool IsHolding() const;
    bool IsWaiting() const;
    bool IsFirstStep() const;
    std::int32_t GetHip() const { return hip_; }
    std::int32_t GetKnee() const { return knee_; }
    std::int32_t GetAnkle() const { return ankle_; }
    float GetLastTargetHeight() const { return lastTargetHeight_; }
    float GetRayStart() const { return rayStart_; }
    float GetRayLength() const { return rayLength_; }
    const Vector& GetTarget() const { return target_; }
    const Vector& GetGroundNormal() const { return normal_; }
    const Vector& GetUpperLimits() const { return upperLimits_; }
    const Vector& GetLowerLimits() const { return lowerLimits_; }
    const Matrix44& GetSavedAnkle() const { return savedAnkle_; }
    const IKRaycastHit& GetLastHit() const { return hit_; }
    const TwoJointResult& GetResult() const { return result_; }

private:
    void StepFirst(float dt);
    void StepWaiting(float dt);
    void StepWithAnkle(float dt);
    void StepWithOffset(float dt);
    void HoldWithAnkle(float dt);
    void HoldWithOffset(float dt);
    // The running state the joints allow: waiting without hip or knee.
    void EnterRunning();
    void CaptureAnkle(bool clearTranslation);
    // Sets target_, normal_, raised_ and alignContact_ from one ray below ankleRef_.
    void ProbeGround();
    void AlignFoot(float dt);
    void StorePositions();

    IIKRaycast* raycast_ = nullptr;
    std::uint8_t alignFoot_ = 1;
    std::uint8_t raised_ = 0;
    std::uint8_t alignContact_ = 0;
    std::int32_t hip_ = -1, knee_ = -1, ankle_ = -1, fourth_ = -1;
    float heightStep_ = 0.0f;
    float rayStart_ = 0.5f;
    float rayLength_ = 1.0f;
    float lastTargetHeight_ = 0.0f;
    float stored_[2] = {0.0f, 0.0f};
    Vector normal_;
    Vector hinge_;
    Vector upperLimits_, lowerLimits_;
    Vector endOffset_;
    Vector ankleOffset_, probeOffset_;
    Vector target_, ankleRef_, kneePos_, hipPos_;
    Vector footUp_;
    Vector angleScale_;
    Matrix44 savedAnkle_;
    IKRaycastHit hit_;
    TwoJointResult result_;
};

class alignas(16) FootFixationIKObject final : public IKObject {
public:
    FootFixationIKObject();

    // False for a missing record or proxy; otherwise reads the record (kind byte 7) and restarts.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    // Holds the ankle where it is fixed, without a new capture; a leg with a missing joint keeps waiting.
    void Hold() override;
    void Resume() override {}
    std::int32_t GetType() const override { return kFootFixationType; }
    void Restart() override;
    void Activate() override;
    void DebugDraw() override { result_.Draw(); }

    bool IsWaiting() const;
    bool IsFixed() const;
    const Vector& GetFixedPosition() const { return fixedPosition_; }
    const Matrix44& GetFixedOrientation() const { return fixedOrientation_; }
    const TwoJointResult& GetResult() const { return result_; }

private:
    bool JointsValid() const { return hip_ >= 0 && knee_ >= 0 && ankle_ >= 0; }
    void StepWaiting(float dt);
    void StepCapture(float dt);
    void StepFixed(float dt);

    std::int32_t hip_ = -1, knee_ = -1, ankle_ = -1;
    Vector hinge_;
    Vector fixedPosition_;
    Matrix44 fixedOrientation_;
    TwoJointResult result_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
