// Re-applies a chain of joints onto a new root joint every frame: bind names the first joint
// (the one that takes the second's reference transform) and the second; apply, in the
// host's late update, puts the first joint at the second's reference transform and every
// further joint of the chain between them at its reference transform times the chain's stored
// transform. The skeleton's chains come through JointChainSource, borrowed for the binder's
// life. The thread that updates the model.
#pragma once
#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cstdint>
#include <vector>

namespace vireo::animation {

class JointChainSource {
public:
    using Matrix44 = ::Varn::Kiva::Engine::Math::Matrix44;
    virtual ~JointChainSource() = default;
    // -1 when the skeleton lacks the joint.
    virtual std::int32_t findJoint(const char* name) const = 0;
    // The chain from first to second: its joints in the actor's numbering and one stored
    // transform each; false when the skeleton has no such chain.
    virtual bool chain(std::int32_t first, std::int32_t second, std::vector<std::int32_t>& joints,
                       std::vector<Matrix44>& transforms) const = 0;
    virtual Matrix44 referenceTransform(std::int32_t joint) const = 0;
    virtual void setLocalTransform(std::int32_t joint, const Matrix44& transform) = 0;
};

class JointChainBinder {
public:
    explicit JointChainBinder(JointChainSource* source) : source_(source) {}
    virtual ~JointChainBinder() = default;
    void bind(const char* first, const char* second);
    void apply();
    void setBound(bool on) { flags_ = on ? flags_ | 1u : flags_ & ~1u; }
    bool bound() const { return (flags_ & 1u) != 0; }
    const std::vector<std::int32_t>& chainJoints() const { return joints_; }

private:
    JointChainSource* source_;
    std::int32_t first_ = -1;
    std::int32_t second_ = -1;
    std::uint32_t flags_ = 0;
    std::vector<std::int32_t> joints_;
    std::vector<::Varn::Kiva::Engine::Math::Matrix44> transforms_;
};

}  // namespace vireo::animation
