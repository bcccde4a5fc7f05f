// A joint (A) turned so that a chosen axis of a second joint (B) points at a target the host
// writes. The direction is measured as elevation and azimuth, which the current angles follow
// with an acceleration and a speed cap; the current angles stay inside the ellipse through four
// limits; chain joints get offsets blended from eight direction poses by how far the current
// direction lies towards each limit. Chain joints come from the physics allocator and belong
// to their object. A missing A keeps the object waiting.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/Base/Memory/Array.h>
#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

class ConstraintDirectionIKObject;

// Pose order: corner (azimuth -, elevation -), azimuth -, corner (azimuth -, elevation +),
// corner (azimuth +, elevation -), azimuth +, corner (azimuth +, elevation +), elevation -,
// elevation +.
struct alignas(16) DirectionChainJoint : Base::Memory::Allocatable {
    enum Pose { kCornerMinusMinus, kAzimuthMinus, kCornerMinusPlus, kCornerPlusMinus, kAzimuthPlus, kCornerPlusPlus,
                kElevationMinus, kElevationPlus, kPoseCount };
    std::int32_t joint = -1;
    std::int32_t mode = 0;  // 0 rotation poses, 1 translation poses, other: left alone
    Math::Vector poses[kPoseCount];
    Math::Vector blended;
    Math::Matrix44 offset;
    ConstraintDirectionIKObject* owner = nullptr;

    DirectionChainJoint() { offset.setIdentity(); }
};

struct alignas(16) DirectionAngles {
    std::uint8_t valid = 0;
    float elevation = 0.0f, azimuth = 0.0f;
    Math::Vector up{0, 1, 0, 0}, side;  // in A's frame
};

// The target's elevation and azimuth seen along B's forward axis (1 y row, 2 z row, else x
// row), from B's position moved by the origin offset in B's parent's orientation.
DirectionAngles& ComputeDirectionAngles(DirectionAngles& result, std::int32_t aimed, std::int32_t forward,
                                        const Math::Vector& target, const Math::Vector& originOffset,
                                        std::int32_t axis, Controller::IJointObjectProxy* proxy);

class alignas(16) ConstraintDirectionIKObject final : public IKObject {
public:
    ConstraintDirectionIKObject();
    ~ConstraintDirectionIKObject() override;
    // Copies start without a chain (the pools copy a fresh prototype).
    ConstraintDirectionIKObject(const ConstraintDirectionIKObject& other);
    ConstraintDirectionIKObject& operator=(const ConstraintDirectionIKObject&) = delete;

    // False for a missing record or proxy, or a chain joint that cannot be allocated.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override;
    void Resume() override;
    std::int32_t GetType() const override { return kConstraintDirectionType; }
    void Restart() override;
    void Activate() override;
    void PreStep() override { ++counter_; }
    void PostStep() override;
    void DebugDraw() override;

    void SetTarget(const Vector& target) { target_ = Vector(target.x, target.y, target.z, 1.0f); }
    void SetTargetWeight(float weight) { targetWeight_ = weight; }

    bool IsFirstStep() const;
    bool IsWaiting() const;
    bool IsRunning() const;
    bool IsHolding() const;
    std::int32_t GetAimed() const { return aimed_; }
    std::int32_t GetForward() const { return forward_; }
    float GetElevation() const { return elevation_; }
    float GetAzimuth() const { return azimuth_; }
    float GetSpeed() const { return speed_; }
    float GetMaxSpeed() const { return maxSpeed_; }
    float GetAcceleration() const { return acceleration_; }
    float GetTargetWeight() const { return targetWeight_; }
    const Vector& GetTarget() const { return target_; }
    const DirectionAngles& GetTargetAngles() const { return angles_; }
    float GetElevationFill() const { return elevationFill_; }
    float GetAzimuthFill() const { return azimuthFill_; }
    float GetCornerFill() const { return cornerFill_; }
    std::uint8_t GetSideFlags() const { return sides_; }
    std::size_t GetChainSize() const { return chain_.Size(); }
    const DirectionChainJoint& GetChainJoint(std::size_t i) const { return *chain_[i]; }

private:
    void ClearChain();
    void EnterRunning();
    void StepFirst(float dt);
    void StepWaiting(float dt);
    void StepRunning(float dt);
    void StepHolding(float dt);
    void UpdateTargetAngles();
    void Track(float dt);
    void FillAndPose();
    void ApplyOffset(const DirectionChainJoint& c);

    std::int32_t aimed_ = -1, forward_ = -1;
    std::int32_t interval_ = 0, counter_ = 0;
    std::int32_t axis_ = 0;
    float acceleration_ = 0.0f, speed_ = 0.0f, maxSpeed_ = 0.0f;
    float targetWeight_ = 1.0f;
    float elevationLower_ = 0.0f, elevationUpper_ = 0.0f, azimuthLower_ = 0.0f, azimuthUpper_ = 0.0f;
    float elevation_ = 0.0f, azimuth_ = 0.0f;
    float azimuthCornerStart_ = 1.0f, elevationCornerStart_ = 1.0f;
    std::uint8_t sides_ = 0;
    float elevationFill_ = 0.0f, azimuthFill_ = 0.0f, cornerFill_ = 0.0f;
    Vector target_{0, 0, 0, 1};
    Vector originOffset_;
    DirectionAngles angles_;
    Base::Memory::Array<DirectionChainJoint*> chain_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
