// Two target-driven kinds. The two-joint object solves a limb of root, middle and end (or a
// point carried by the middle joint) towards a target the host writes, and keeps the end it
// reached as its next target. Joint fixation records a joint's world pose when activated and
// from then on aims the parent joint at that position and restores the recorded orientation
// (and, by a flag, the position). Missing joints keep either kind waiting: nothing is written.
#pragma once
#include <cstdint>

#include <Kiva/Engine/Kinet/IKDynamics/IKObject.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

class alignas(16) TwoJointIKObject final : public IKObject {
public:
    TwoJointIKObject();

    // False for a missing record or proxy; otherwise reads the record (kind byte 1) and restarts.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    void Hold() override;
    void Resume() override {}
    std::int32_t GetType() const override { return kTwoJointType; }
    void Restart() override;
    void Activate() override;
    void DebugDraw() override { result_.Draw(); }

    // A world position (w becomes 1).
    void SetTarget(const Vector& target) { target_ = Vector(target.x, target.y, target.z, 1.0f); }
    const Vector& GetTarget() const { return target_; }

    bool IsWaiting() const;
    bool IsRunning() const;
    std::int32_t GetRoot() const { return root_; }
    std::int32_t GetMiddle() const { return middle_; }
    std::int32_t GetEnd() const { return end_; }
    const Vector& GetHinge() const { return hinge_; }
    const Vector& GetEndOffset() const { return endOffset_; }
    const Vector& GetLastRoot() const { return lastRoot_; }
    const Vector& GetLastMiddle() const { return lastMiddle_; }
    const TwoJointResult& GetResult() const { return result_; }

private:
    bool JointsValid() const { return root_ >= 0 && middle_ >= 0; }
    void StepWaiting(float dt);
    void StepWithEnd(float dt);
    void StepWithOffset(float dt);
    void SelectRunning();

    std::int32_t root_ = -1, middle_ = -1, end_ = -1;
    Vector hinge_{0, 0, 1, 0};
    Vector endOffset_{0, 0, 0, 1};
    Vector lastRoot_{0, 0, 0, 1}, lastMiddle_{0, 0, 0, 1};
    Vector target_{0, 0, 0, 1};
    TwoJointResult result_;
};

class alignas(16) JointFixationIKObject final : public IKObject {
public:
    JointFixationIKObject();

    // False for a missing record or proxy; otherwise reads the record (kind byte 8) and restarts.
    bool Initialize(const IKObjectSetup& setup);

    void Reset() override;
    void Stop() override { EnterIdle(); }
    // Holds with what was recorded, without a new capture.
    void Hold() override { SetState(&JointFixationIKObject::StepFixed); }
    void Resume() override {}
    std::int32_t GetType() const override { return kJointFixationType; }
    void Restart() override;
    void Activate() override;

    bool IsWaiting() const;
    bool IsCapturing() const;
    bool IsFixed() const;
    bool KeepsPosition() const { return keepPosition_ != 0; }
    std::int32_t GetAimed() const { return aimed_; }
    std::int32_t GetFixed() const { return fixed_; }
    const Matrix44& GetSaved() const { return saved_; }

private:
    bool JointsValid() const { return aimed_ >= 0 && fixed_ >= 0; }
    void StepWaiting(float dt);
    void StepCapture(float dt);
    void StepFixed(float dt);

    std::uint8_t keepPosition_ = 0;
    std::int32_t aimed_ = -1, fixed_ = -1;
    Matrix44 saved_;
};

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
