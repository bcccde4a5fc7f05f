// An IK layer's own copy of the skeleton joints its solvers and constraints touch. Each frame
// Refresh reads the animated pose; solvers edit local rotations; model-space transforms are
// recomputed lazily through a dirty mask; WriteBack puts the local rotations and translations
// into the skeleton. A joint's parent always comes before it, and a buffer holds at most 64
// joints (one bit each in the masks). The model transform is the skeleton's world matrix.
#pragma once
#include <Kiva/Engine/Fw/SceneObject/SceneObjectMemory.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKTransform.h>

#include <cstdint>
#include <vector>

namespace Varn::Kiva::Engine::Dw::SceneGraph {
class Skeleton;
}

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

struct IKJoint {
    IKTransform animated;  // model space, as animated
    IKTransform local;     // as the skeleton holds it; solvers edit the rotation
    IKTransform global;    // model space under IK
    IKBlend preset;        // current: the joint's preset vector
    std::uint64_t ancestors = 0;    // own bit and every ancestor's
    std::uint64_t descendants = 0;  // own bit and every descendant's
    std::int32_t node = -1;
    std::int32_t parent = -1;  // buffer index
    bool ownPreset = false;
};

class IKPoseBuffer : public SceneObjectMemoryObject {
public:
    using Skeleton = ::Varn::Kiva::Engine::Dw::SceneGraph::Skeleton;
    using Vector = ::Varn::Kiva::Engine::Math::Vector;
    using Quaternion = ::Varn::Kiva::Engine::Math::Quaternion;

    static constexpr std::int32_t kMaxJoints = 64;

    // Each named joint with its ancestors, parents first, none twice. A name the skeleton
    // lacks is skipped with a report; more than kMaxJoints joints leave the buffer empty and
    // not IsValid (the data is refused). Ends with Refresh (0).
    IKPoseBuffer(Skeleton* skeleton, const std::vector<const char*>& jointNames);
    ~IKPoseBuffer() override;
    IKPoseBuffer(const IKPoseBuffer&) = delete;
    IKPoseBuffer& operator=(const IKPoseBuffer&) = delete;

    bool IsValid() const { return valid_; }
    void Refresh(std::int32_t ticks);
    void UpdateJoint(std::int32_t joint);
    Vector GetJointWorldPosition(std::int32_t joint);
    Quaternion GetJointWorldRotation(std::int32_t joint);
    IKTransform GetParentModelTransform(std::int32_t joint);
    // A component that is not a number keeps the old rotation (said once per buffer); one
    // outside [-1, 1] makes each component 1 (>= 1), -1 (< -1) or 0.
    void SetJointRotation(std::int32_t joint, const Quaternion& q);
    void SetJointLocal(std::int32_t joint, const IKTransform& local);
    std::int32_t JointIndexOfName(const char* name) const;
    std::int32_t JointIndexOfNode(std::int32_t node) const;
    void StartPreset(std::int32_t joint, const Vector& goal, float duration);
    void SetPresetsChanged() { presetsChanged_ = true; }
    void WriteBack();
    void WriteBackBlended(float weight);

    const IKTransform& GetModelTransform() const { return model_; }
    const IKTransform& GetInverseModelTransform() const { return inverseModel_; }
    std::int32_t GetJointCount() const { return std::int32_t(joints_.size()); }
    // Null outside the buffer.
    IKJoint* GetJoint(std::int32_t joint) { return joint >= 0 && joint < GetJointCount() ? &joints_[std::size_t(joint)] : nullptr; }
    const std::vector<std::int32_t>& GetNodes() const { return nodes_; }
    std::uint64_t GetDirtyMask() const { return dirty_; }
    Skeleton* GetSkeleton() const { return skeleton_; }

private:
    bool AddNode(std::int32_t node);
    void InheritPresets();

    IKTransform model_;
    IKTransform inverseModel_;
    std::vector<std::int32_t> nodes_;
    std::uint64_t dirty_ = 0;
    std::vector<IKJoint> joints_;
    Skeleton* skeleton_;
    bool presetsChanged_ = false;
    bool valid_ = true;
    bool saidNaN_ = false;
};

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
