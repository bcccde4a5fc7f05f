// One joint (a toe or a foot) turned about a hinge so that its contact point (an offset in the
// joint's frame, or a second joint) lands on the ground found by two rays, one under the joint
// and one under the contact point; the bend stays within angle limits and is followed by a
// fixed orientation offset. Without contact the correction fades out with the weight. A
// missing joint keeps the object waiting: nothing is written.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

struct alignas(16) JointPlacementSolveParams {
    std::uint8_t acrossHinge = 0;
    std::int32_t joint = -1;
    std::int32_t contactJoint = -1;  // the second form only
    float lower = 0.0f, upper = 3.14159265f;  // radians
    float weight = 1.0f;
    Math::Vector contact;  // world; the first form only
    Math::Vector ground1, ground2;
    Math::Vector hinge;   // unit, in the joint's parent's frame
    Math::Vector normal;  // carried
    Math::Vector orientationOffset;  // radians
};

struct alignas(16) JointPlacementResult {
    std::uint8_t solved = 0;
    Math::Vector joint, contact;
    Math::Matrix44 rotation;  // the new local rotation rows, row 3 (0, 0, 0, 1)
};

// Turns the joint so its contact point lies on the ray from ground point 1 (towards ground
// point 2, or across the hinge), at its distance from the joint; unsolved when the ray misses
// that sphere (nothing is written then).
JointPlacementResult& JointPlacementSolve(JointPlacementResult& result, const JointPlacementSolveParams& params,
                                          Controller::IJointObjectProxy* proxy);
// The same with the contact joint's world position as the contact point.
JointPlacementResult& JointPlacementSolveToJoint(JointPlacementResult& result, const JointPlacementSolveParams& params,
                                                 Controller::IJointObjectProxy* proxy);

class alignas(16) JointPlacementIKObject final : public IKObject {
public:
    JointPlacementIKObject();

    // False for a missing record or proxy; otherwise reads the record (kind byte 9) and restarts.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override { EnterRunning(); }
    void Resume() override {}
    std::int32_t GetType() const override { return kJointPlacementType; }
    void Restart() override;
    void Activate() override;
    void DebugDraw() override;

    bool IsWaiting() const;
    bool IsRunning() const;
    bool IsFirstStep() const;
    bool HasContact() const { return contactFound_ != 0; }
    std::int32_t GetJoint() const { return joint_; }
    std::int32_t GetContactJoint() const { return contactJoint_; }
    float GetUpperLimit() const { return upper_; }
    float GetLowerLimit() const { return lower_; }
    float GetNormalBlend() const { return normalBlend_; }
    float GetStored() const { return stored_; }
    const Vector& GetNormal() const { return normal_; }
    const Vector& GetGroundPoint(int i) const { return ground_[i & 1]; }
    const Vector& GetHinge() const { return hinge_; }
    const Vector& GetOrientationOffset() const { return orientationOffset_; }
    const Matrix44& GetSaved() const { return saved_; }
    const IKRaycastHit& GetHit(int i) const { return hits_[i & 1]; }
    const JointPlacementResult& GetResult() const { return result_; }

private:
    void EnterRunning();
    void StepFirst(float dt);
    void StepWaiting(float dt);
    void StepOffset(float dt);
    void StepToJoint(float dt);
    void Run(float dt, bool toJoint);
    void Probe();

    IIKRaycast* raycast_ = nullptr;
    std::uint8_t acrossHinge_ = 0;
    std::int32_t joint_ = -1, contactJoint_ = -1;
    float rayStart_ = 0.0f, rayLength_ = 0.0f;
    float upper_ = 180.0f, lower_ = 0.0f;
    float normalBlend_ = 1.0f;
    float stored_ = 0.1f;
    Vector normal_{0, 1, 0, 0}, previousNormal_{0, 1, 0, 0};
    Vector contactOffset_{0, 0, 0, 1}, raiseOffset_, probeOffset_;
    Vector hinge_{0, 0, 1, 0};
    Vector ground_[2];
    Vector orientationOffset_;
    Vector contact_{0, 0, 0, 1};
    Matrix44 saved_;
    std::uint8_t contactFound_ = 0;
    IKRaycastHit hits_[2];
    JointPlacementResult result_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
