/*
 * Keeps a working copy of the pose of selected skeleton joints and their ancestors, which can be
 * bent before it goes back to the skeleton. Refresh loads the animated pose and advances the
 * preset blends, the setters then change local transforms, and WriteBack or WriteBackBlended
 * stores the result. Parents stand before their children in the array, and the passes that derive
 * a joint from its parent rely on that order. The setters only mark joints in a shared bit mask;
 * the getters bring global transforms up to date on demand.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>

#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
namespace SG = ::Varn::Kiva::Engine::Dw::SceneGraph;

namespace {

// At this rate a frame of 1/60 second is 5000 ticks.
constexpr double kTicksPerSecond = 300000.0;

const M::Vector kOnes(1.0f, 1.0f, 1.0f, 1.0f);

// The translation the skeleton reads for the joint.
const M::Vector& PoseTranslation(const SG::JointPose& p) {
    return p.override == 1 ? p.overrideTranslation : p.translation;
}

// Writes q where Skeleton::GetRotation will read it back unchanged.
void StoreRotation(SG::JointPose& p, const M::Quaternion& q) {
    if (p.override == 1) {
        p.overrideRotation = q;
        return;
    }
    p.flags |= SG::kPoseQuaternion;
    // The conjugate of a unit quaternion is its inverse, so orientation times the stored value
    // gives q again. With an orientation of 30 degrees and a q of 90 about the same axis, 60 are
    // stored.
    const M::Quaternion r = M::Quaternion::fromEuler(p.orientation.x, p.orientation.y, p.orientation.z).conjugate().multiply(q);
    p.rotation = M::Vector(r.x, r.y, r.z, r.w);
}

}  // namespace

// An index into this buffer is neither the position in jointNames nor the skeleton node: ancestors
// are added, null and unknown names dropped. JointIndexOfName and JointIndexOfNode translate.
IKPoseBuffer::IKPoseBuffer(Skeleton* skeleton, const std::vector<const char*>& jointNames) : skeleton_(skeleton) {
    for (const char* name : jointNames) {
        if (!name) continue;
        const std::int32_t node = skeleton_ ? skeleton_->FindJointIndex(name) : -1;
        if (node < 0) {
            IKReport("[IKPoseBuffer] joint \"%s\" is not in the skeleton: left out", name);
            continue;
        }
        if (!AddNode(node)) {
            IKReport("[IKPoseBuffer] more than %d joints with their ancestors: IK data refused", kMaxJoints);
            // With no nodes left every joint index is out of range, so the setters do nothing and
            // the getters fall back to their defaults.
            nodes_.clear();
            valid_ = false;
            break;
        }
    }
    const std::int32_t count = std::int32_t(nodes_.size());
    joints_.resize(std::size_t(count));
    for (std::int32_t j = 0; j < count; ++j) {
        IKJoint& joint = joints_[std::size_t(j)];
        // Elapsed equal to duration marks a finished blend, so the first Refresh settles on ones
        // without dividing.
        joint.preset.start = joint.preset.goal = joint.preset.current = kOnes;
        joint.preset.duration = joint.preset.elapsed = 1.0f;
        joint.node = nodes_[std::size_t(j)];
        const SG::Detail::Joint* parent = skeleton_->GetJoint(joint.node)->GetParent();
        joint.parent = parent ? JointIndexOfNode(std::int32_t(parent - skeleton_->GetJoint(0))) : -1;
        // Both masks include the joint itself: in a chain 0-1-2, joint 2 has ancestors 0b111 and
        // joint 1 has descendants 0b110. One bit per joint means kMaxJoints must not exceed 64.
        const std::uint64_t bit = std::uint64_t(1) << j;
        joint.ancestors |= bit;
        joint.descendants |= bit;
        for (std::int32_t a = joint.parent; a >= 0; a = joints_[std::size_t(a)].parent) {
            joints_[std::size_t(a)].descendants |= bit;
            joint.ancestors |= std::uint64_t(1) << a;
        }
    }
    Refresh(0);
}

IKPoseBuffer::~IKPoseBuffer() = default;

// Recursion puts the ancestors in first, which gives the parent-before-child order. A node already
// present counts as success. On false some ancestors may have been added, so the caller must
// discard the list.
bool IKPoseBuffer::AddNode(std::int32_t node) {
    if (std::find(nodes_.begin(), nodes_.end(), node) != nodes_.end()) return true;
    const SG::Detail::Joint* parent = skeleton_->GetJoint(node)->GetParent();
    if (parent && !AddNode(std::int32_t(parent - skeleton_->GetJoint(0)))) return false;
    if (nodes_.size() >= std::size_t(kMaxJoints)) return false;
    nodes_.push_back(node);
    return true;
}

void IKPoseBuffer::Refresh(std::int32_t ticks) {
    const float seconds = float(double(ticks) / kTicksPerSecond);
    model_ = skeleton_ ? IKTransform::FromMatrix(skeleton_->SkeletonMatrix()) : IKTransform::Identity();
    inverseModel_ = model_.Inverse();
    // This must precede the loop, which clears ownPreset and so forgets which joints were given a
    // preset since the last Refresh.
    if (presetsChanged_) {
        InheritPresets();
        presetsChanged_ = false;
    }
    for (IKJoint& joint : joints_) {
        skeleton_->UpdateJointMatrix(joint.node);
        const SG::JointMatrix& m = *skeleton_->GetMatrixRecord(joint.node);
        joint.animated.scale = M::Vector(m.modelScale.x, m.modelScale.y, m.modelScale.z, 1.0f);
        joint.animated.rotation = m.modelRotation;
        joint.animated.translation = M::Vector(m.model[3].x, m.model[3].y, m.model[3].z, 1.0f);
        joint.global = joint.animated;
        const SG::JointPose& p = *skeleton_->GetPose(joint.node);
        joint.local.scale = M::Vector(p.scale.x * p.scaleMultiplier.x, p.scale.y * p.scaleMultiplier.y,
                                      p.scale.z * p.scaleMultiplier.z, 1.0f);
        joint.local.rotation = SG::Skeleton::GetRotation(p);
        const M::Vector& t = PoseTranslation(p);
        joint.local.translation = M::Vector(t.x, t.y, t.z, 1.0f);
        joint.ownPreset = false;
        IKBlend& b = joint.preset;
        b.elapsed += seconds;
        // Linear blend: from 1 to 0 over 0.5 s, 0.125 s in, s is 0.25 and the value 0.75. A zero
        // duration goes straight to the goal, which also avoids the division by zero.
        if (b.duration > b.elapsed) {
            const double s = double(b.elapsed) / double(b.duration);
            b.current = M::Vector(float(b.start.x * (1.0 - s) + b.goal.x * s), float(b.start.y * (1.0 - s) + b.goal.y * s),
                                  float(b.start.z * (1.0 - s) + b.goal.z * s), float(b.start.w * (1.0 - s) + b.goal.w * s));
        } else {
            b.duration = b.elapsed = 0.0f;
            b.current = b.goal;
        }
    }
}

// Joints without a preset of their own take the parent's goal and its remaining time, so both
// finish together; a root without one returns to ones at once. Going in index order carries a
// preset down a whole branch in one pass.
void IKPoseBuffer::InheritPresets() {
    for (IKJoint& joint : joints_) {
        if (joint.ownPreset) continue;
        if (joint.parent < 0) {
            joint.preset.goal = kOnes;
            joint.preset.duration = 0.0f;
        } else {
            const IKBlend& parent = joints_[std::size_t(joint.parent)].preset;
            joint.preset.goal = parent.goal;
            joint.preset.duration = parent.duration - parent.elapsed;
        }
        joint.preset.start = joint.preset.current;
        joint.preset.elapsed = 0.0f;
        joint.ownPreset = true;
    }
}

void IKPoseBuffer::UpdateJoint(std::int32_t j) {
    if (j < 0 || j >= GetJointCount()) return;
    // Only stale joints on the path to the root are recomposed. In a chain 0-1-2, changing joint 1
    // leaves 0b110 dirty; updating joint 1 clears its bit, and joint 2 stays marked until it is
    // asked for.
    const std::uint64_t stale = joints_[std::size_t(j)].ancestors & dirty_;
    if (!stale) return;
    for (std::int32_t k = 0; k <= j; ++k) {
        if (!(stale & (std::uint64_t(1) << k))) continue;
        IKJoint& joint = joints_[std::size_t(k)];
        joint.global = joint.parent < 0 ? joint.local
                                        : IKTransform::Compose(joints_[std::size_t(joint.parent)].global, joint.local);
    }
    dirty_ &= ~stale;
}

M::Vector IKPoseBuffer::GetJointWorldPosition(std::int32_t j) {
    if (j < 0 || j >= GetJointCount()) return model_.translation;
    UpdateJoint(j);
    return model_.TransformPoint(joints_[std::size_t(j)].global.translation);
}

M::Quaternion IKPoseBuffer::GetJointWorldRotation(std::int32_t j) {
    if (j < 0 || j >= GetJointCount()) return model_.rotation;
    UpdateJoint(j);
    return model_.rotation.multiply(joints_[std::size_t(j)].global.rotation);
}

IKTransform IKPoseBuffer::GetParentModelTransform(std::int32_t j) {
    // A root's local transform is already in model space, hence the identity.
    if (j < 0 || j >= GetJointCount() || joints_[std::size_t(j)].parent < 0) return IKTransform::Identity();
    const std::int32_t parent = joints_[std::size_t(j)].parent;
    UpdateJoint(parent);
    return joints_[std::size_t(parent)].global;
}

void IKPoseBuffer::SetJointRotation(std::int32_t j, const M::Quaternion& q) {
    if (j < 0 || j >= GetJointCount()) return;
    // This test has to come first: comparisons with NaN are false, so the range check below would
    // let it through.
    if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) {
        if (!saidNaN_) IKReport("[IKPoseBuffer] a rotation that is not a number was not stored (joint %d)", j);
        saidNaN_ = true;
        return;
    }
    M::Quaternion r = q;
    const auto outside = [](float v) { return v < -1.0f || v > 1.0f; };
    if (outside(r.x) || outside(r.y) || outside(r.z) || outside(r.w)) {
        // One component out of range snaps all four: (0.02, 0, 0, 1.0001) becomes (0, 0, 0, 1).
        const auto snap = [](float v) { return v >= 1.0f ? 1.0f : (v < -1.0f ? -1.0f : 0.0f); };
        r = M::Quaternion(snap(r.x), snap(r.y), snap(r.z), snap(r.w));
    }
    joints_[std::size_t(j)].local.rotation = r;
    // Everything below the joint moves with it, so the whole branch is marked, not just the joint.
    dirty_ |= joints_[std::size_t(j)].descendants;
}

void IKPoseBuffer::SetJointLocal(std::int32_t j, const IKTransform& local) {
    if (j < 0 || j >= GetJointCount()) return;
    joints_[std::size_t(j)].local = local;
    dirty_ |= joints_[std::size_t(j)].descendants;
}

std::int32_t IKPoseBuffer::JointIndexOfName(const char* name) const {
    if (!name || !skeleton_) return -1;
    return JointIndexOfNode(skeleton_->FindJointIndex(name));
}

std::int32_t IKPoseBuffer::JointIndexOfNode(std::int32_t node) const {
    if (node < 0) return -1;
    const auto it = std::find(nodes_.begin(), nodes_.end(), node);
    return it == nodes_.end() ? -1 : std::int32_t(it - nodes_.begin());
}

void IKPoseBuffer::StartPreset(std::int32_t j, const M::Vector& goal, float duration) {
    if (j < 0 || j >= GetJointCount()) return;
    IKBlend& b = joints_[std::size_t(j)].preset;
    // Starting from the present value keeps an interrupted blend from jumping.
    b.start = b.current;
    b.goal = goal;
    b.duration = duration;
    b.elapsed = 0.0f;
    joints_[std::size_t(j)].ownPreset = true;
}

// Scale is not written, so a scale given through SetJointLocal affects only the global transforms
// computed here.
void IKPoseBuffer::WriteBack() {
    for (const IKJoint& joint : joints_) {
        SG::JointPose& p = *skeleton_->GetPose(joint.node);
        StoreRotation(p, joint.local.rotation);
        SG::Detail::SetJointTranslation(*skeleton_->GetJoint(joint.node), joint.local.translation);
    }
}

// Weight 0 keeps the skeleton's pose and 1 gives the solved one; at 0.25, an x of 2 going to 6
// becomes 3. The weight is not clamped here, and a second call would blend again from the already
// blended pose.
void IKPoseBuffer::WriteBackBlended(float weight) {
    for (const IKJoint& joint : joints_) {
        SG::JointPose& p = *skeleton_->GetPose(joint.node);
        const M::Quaternion q0 = SG::Skeleton::GetRotation(p);
        const M::Vector t0 = PoseTranslation(p);
        StoreRotation(p, M::Quaternion::slerp(q0, joint.local.rotation, weight));
        const M::Vector& t = joint.local.translation;
        SG::Detail::SetJointTranslation(*skeleton_->GetJoint(joint.node),
                                        M::Vector(t0.x + weight * (t.x - t0.x), t0.y + weight * (t.y - t0.y),
                                                  t0.z + weight * (t.z - t0.z), 1.0f));
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
