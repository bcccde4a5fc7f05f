#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <cmath>
#include <new>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;

namespace {

constexpr double kTicksPerSecond = 300000.0;

std::uint32_t KindBits(std::int32_t kind) {
    std::uint32_t bits = 0;
    if ((kind & 1) == 0) bits |= IKConstraint::kAffectsPosition;
    if (kind != 0 && kind != 4) bits |= IKConstraint::kAffectsRotation;
    return bits;
}

bool Running(float duration, float elapsed) { return duration > elapsed; }

void Advance(IKBlend& b, float dt) {
    b.elapsed += dt;
    if (b.duration > b.elapsed) {
        const double s = double(b.elapsed) / double(b.duration);
        const auto mix = [s](float a, float c) { return float(double(a) * (1.0 - s) + double(c) * s); };
        b.current = M::Vector(mix(b.start.x, b.goal.x), mix(b.start.y, b.goal.y), mix(b.start.z, b.goal.z),
                              mix(b.start.w, b.goal.w));
    } else {
        b.duration = b.elapsed = 0.0f;
        b.current = b.goal;
    }
}

void Advance(IKRotationBlend& b, float dt) {
    b.elapsed += dt;
    if (b.duration > b.elapsed) {
        b.current = M::Quaternion::slerp(b.start, b.goal, float(double(b.elapsed) / double(b.duration)));
    } else {
        b.duration = b.elapsed = 0.0f;
        b.current = b.goal;
    }
}

template <class B>
void EndBlend(B& b) {
    b.current = b.goal;
    b.duration = b.elapsed = 0.0f;
}

template <class B, class V>
void StartAt(B& b, const V& value, float seconds) {
    b.start = b.goal = b.current = value;
    b.duration = seconds;
    b.elapsed = 0.0f;
}

template <class B, class V>
void SetGoal(B& b, const V& value) {
    b.goal = value;
    if (!Running(b.duration, b.elapsed)) b.current = value;
}

// One channel's part of FadeIn; present is the joint's world pose for that channel.
template <class B, class V>
void FadeInChannel(B& b, bool wasFadingOut, bool enabled, bool resync, const V& present, float seconds) {
    if (wasFadingOut) {
        if (b.elapsed > 0.0f || resync) {
            StartAt(b, b.current, seconds);
        } else {
            EndBlend(b);
        }
    } else if (!enabled) {
        StartAt(b, present, seconds);
    }
}

// Null when the rotation has a component that is not a number; otherwise q with the
// out-of-range rule applied.
bool CleanRotation(M::Quaternion& q) {
    if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) return false;
    const auto outside = [](float v) { return v < -1.0f || v > 1.0f; };
    if (outside(q.x) || outside(q.y) || outside(q.z) || outside(q.w)) {
        const auto snap = [](float v) { return v >= 1.0f ? 1.0f : (v < -1.0f ? -1.0f : 0.0f); };
        q = M::Quaternion(snap(q.x), snap(q.y), snap(q.z), snap(q.w));
    }
    return true;
}

void ReportNaN(const IKConstraint& c) {
    IKReport("[IKConstraint] a target rotation that is not a number was not stored (node %d)", c.GetNodeIndex());
}

float Seconds(const std::int32_t* frameTicks) { return float(double(frameTicks ? *frameTicks : 0) / kTicksPerSecond); }

}  // namespace

IKConstraint::IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind)
    : layer_(layer), kind_(kind), node_(node), joint_(joint), flags_(KindBits(kind)) {}

IKConstraint::IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : layer_(layer), kind_(std::int32_t((d.flags >> 24) & 0xFu)), node_(node), joint_(joint) {
    flags_ = KindBits(kind_);
    if (d.flags & 0x1u) flags_ |= kEnabled;
    if (d.flags & 0x2u) flags_ |= kTrackOwnJoint;
}

IKConstraint* IKConstraint::CreateConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind) {
    switch (kind) {
    case ISO::kIKPosition:
        return new PositionConstraint(layer, joint, node, kind);
    case ISO::kIKRotation:
        return new RotationConstraint(layer, joint, node, kind);
    case ISO::kIKPose:
        return new PoseConstraint(layer, joint, node, kind);
    default:
        return nullptr;
    }
}

IKConstraint* IKConstraint::CreateConstraintFromData(IKLayer* layer, std::int32_t joint, std::int32_t node,
                                                     const IKDataConstraint& d) {
    if (d.skipped) return nullptr;
    if (joint < 0) {
        IKReport("[IKConstraint] joint \"%s\" is not in the layer's pose buffer: no constraint made",
                 d.joint ? d.joint : "");
        return nullptr;
    }
    switch (d.kind) {
    case ISO::kIKPosition:
        return new PositionConstraint(layer, joint, node, d);
    case ISO::kIKRotation:
        return new RotationConstraint(layer, joint, node, d);
    case ISO::kIKPose:
        return new PoseConstraint(layer, joint, node, d);
    default:
        return nullptr;
    }
}

IKPoseBuffer& IKConstraint::Pose() const { return *layer_->GetPoseBuffer(); }

ModelObject* IKConstraint::GetModelObject() const { return layer_->GetModelObject(); }

void IKConstraint::RequestResync() {
    SetReuseGround(false);
    flags_ |= kResyncPending;
}

std::int32_t IKConstraint::TargetJointOf(std::int32_t nodeIndex) const {
    return nodeIndex < 0 ? -1 : Pose().JointIndexOfNode(nodeIndex);
}

std::int32_t IKConstraint::SetPositionTargetJoint(bool follow, bool keepOwnHeight, std::int32_t nodeIndex) {
    SetFlag(kPositionFollowsTarget, follow);
    SetFlag(kKeepOwnHeight, keepOwnHeight);
    targetJoint_ = TargetJointOf(nodeIndex);
    return targetJoint_;
}

std::int32_t IKConstraint::SetRotationTargetJoint(bool follow, std::int32_t nodeIndex) {
    SetFlag(kRotationFollowsTarget, follow);
    targetJoint_ = TargetJointOf(nodeIndex);
    return targetJoint_;
}

void IKConstraint::Update(const std::int32_t* frameTicks) {
    if (observer_) observer_->OnUpdate(this, frameTicks);
    IKPoseBuffer& pose = Pose();
    const Vector p = pose.GetJointWorldPosition(joint_);
    const Quaternion r = pose.GetJointWorldRotation(joint_);
    if (flags_ & kResyncPending) {
        SetPositionTargetJoint(false, false, -1);
        SetRotationTargetJoint(false, -1);
        SetTargetPosition(p);
        SetTargetRotation(r);
        flags_ &= ~kResyncPending;
    }
    if (!(flags_ & (kPositionFollowsTarget | kRotationFollowsTarget))) {
        if (flags_ & kTrackOwnJoint) {
            SetTargetPosition(p);
            SetTargetRotation(r);
        }
    } else if (targetJoint_ >= 0) {
        SetTargetPosition((flags_ & kPositionFollowsTarget) ? pose.GetJointWorldPosition(targetJoint_) : p);
        SetTargetRotation((flags_ & kRotationFollowsTarget) ? pose.GetJointWorldRotation(targetJoint_) : r);
    } else {
        if ((flags_ & kPositionFollowsTarget) && (flags_ & kKeepOwnHeight)) {
            const Vector t = GetTargetPosition();
            SetTargetPosition(Vector(t.x, p.y, t.z, t.w));
        } else {
            SetTargetPosition(p);
        }
        if (!(flags_ & kRotationFollowsTarget)) SetTargetRotation(r);
    }
}

IKConstraint::Vector IKConstraint::GetModelTargetPosition() const {
    return Pose().GetInverseModelTransform().TransformPoint(GetTargetPosition());
}

IKConstraint::Quaternion IKConstraint::GetModelTargetRotation() const {
    return Pose().GetInverseModelTransform().rotation.multiply(GetTargetRotation());
}

void IKConstraint::DrawDebug(std::int32_t level) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    float colour[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    if (IsTrackingTargetJoint()) {
        colour[0] = 1.0f, colour[1] = 0.0f;
    } else if (IsFadingOut()) {
        colour[0] = colour[1] = colour[2] = 0.5019608f;
    }
    Vector p = Pose().GetJointWorldPosition(joint_);
    if (AffectsPosition()) {
        p = GetTargetPosition();
        draw->DrawSphere(p, 0.01f, colour, false);
    }
    if (AffectsRotation()) {
        Matrix44 m;
        Matrix44::makeFromQuaternionTranslation(m, GetTargetRotation(), p);
        draw->DrawAxes(m, 0.1f);
    }
    if (level >= 1) {
        const auto* skeleton = Pose().GetSkeleton();
        if (skeleton && node_ >= 0 && node_ < skeleton->GetJointCount())
            draw->DrawText3D(p, skeleton->GetJoint(node_)->GetName(), colour, 1);
    }
}

// ---- Position ----

void PositionConstraint::Update(const std::int32_t* frameTicks) {
    IKConstraint::Update(frameTicks);
    Advance(position_, Seconds(frameTicks));
    if (IsFadingOut() && !Running(position_.duration, position_.elapsed)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
}

void PositionConstraint::Reset() {
    EndBlend(position_);
    RequestResync();
}

void PositionConstraint::SetEnabled(bool on) {
    if (!on) EndBlend(position_);
    SetFlag(kEnabled, on);
}

void PositionConstraint::EnableAt(float blendTime, const Vector& position, const Quaternion&) {
    SetEnabled(true);
    StartAt(position_, position, blendTime);
}

void PositionConstraint::FadeIn(float blendTime) {
    const bool wasFadingOut = IsFadingOut();
    flags_ &= ~kFadingOut;
    FadeInChannel(position_, wasFadingOut, IsEnabled(), (flags_ & kResyncPending) != 0,
                  Pose().GetJointWorldPosition(joint_), blendTime);
    SetEnabled(true);
}

void PositionConstraint::FadeOut(float blendTime) {
    if (!IsEnabled() || IsFadingOut()) return;
    flags_ |= kFadingOut;
    StartAt(position_, position_.current, blendTime);
}

void PositionConstraint::SetTargetPosition(const Vector& position) { SetGoal(position_, position); }

// ---- Rotation ----

void RotationConstraint::Update(const std::int32_t* frameTicks) {
    IKConstraint::Update(frameTicks);
    Advance(rotation_, Seconds(frameTicks));
    if (IsFadingOut() && !Running(rotation_.duration, rotation_.elapsed)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
}

void RotationConstraint::Reset() {
    EndBlend(rotation_);
    RequestResync();
}

void RotationConstraint::SetEnabled(bool on) {
    if (!on) EndBlend(rotation_);
    SetFlag(kEnabled, on);
}

void RotationConstraint::EnableAt(float blendTime, const Vector&, const Quaternion& rotation) {
    SetEnabled(true);
    StartAt(rotation_, rotation, blendTime);
}

void RotationConstraint::FadeIn(float blendTime) {
    const bool wasFadingOut = IsFadingOut();
    flags_ &= ~kFadingOut;
    FadeInChannel(rotation_, wasFadingOut, IsEnabled(), (flags_ & kResyncPending) != 0,
                  Pose().GetJointWorldRotation(joint_), blendTime);
    SetEnabled(true);
}

void RotationConstraint::FadeOut(float blendTime) {
    if (!IsEnabled() || IsFadingOut()) return;
    flags_ |= kFadingOut;
    StartAt(rotation_, rotation_.current, blendTime);
}

void RotationConstraint::SetTargetRotationFromMatrix(const Matrix44& m) {
    SetTargetRotation(Quaternion::fromMatrix(m));
}

void RotationConstraint::SetTargetRotationFromEuler(const Vector& a) {
    SetTargetRotation(Quaternion::fromEuler(a.x, a.y, a.z));
}

void RotationConstraint::SetTargetRotation(const Quaternion& rotation) {
    Quaternion q = rotation;
    if (!CleanRotation(q)) return ReportNaN(*this);
    SetGoal(rotation_, q);
}

// ---- Pose ----

PoseConstraint::PoseConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind)
    : IKConstraint(layer, joint, node, kind) {
    flags_ |= kRotationHeld;
}

PoseConstraint::PoseConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : IKConstraint(layer, joint, node, d) {
    flags_ |= kRotationHeld;
}

void PoseConstraint::Update(const std::int32_t* frameTicks) {
    IKConstraint::Update(frameTicks);
    const float dt = Seconds(frameTicks);
    Advance(position_, dt);
    Advance(rotation_, dt);
    if (IsFadingOut() && !Running(position_.duration, position_.elapsed) &&
        !Running(rotation_.duration, rotation_.elapsed)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
}

void PoseConstraint::Reset() {
    EndBlend(position_);
    EndBlend(rotation_);
    RequestResync();
}

void PoseConstraint::SetEnabled(bool on) {
    if (!on) {
        EndBlend(position_);
        EndBlend(rotation_);
    }
    SetFlag(kEnabled, on);
}

void PoseConstraint::EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) {
    SetEnabled(true);
    StartAt(position_, position, blendTime);
    StartAt(rotation_, rotation, blendTime);
}

void PoseConstraint::FadeIn(float blendTime) {
    const bool wasFadingOut = IsFadingOut();
    flags_ &= ~kFadingOut;
    const bool resync = (flags_ & kResyncPending) != 0;
    FadeInChannel(position_, wasFadingOut, IsEnabled(), resync, Pose().GetJointWorldPosition(joint_), blendTime);
    FadeInChannel(rotation_, wasFadingOut, IsEnabled(), resync, Pose().GetJointWorldRotation(joint_), blendTime);
    SetEnabled(true);
}

void PoseConstraint::FadeOut(float blendTime) {
    if (!IsEnabled() || IsFadingOut()) return;
    flags_ |= kFadingOut;
    StartAt(position_, position_.current, blendTime);
    StartAt(rotation_, rotation_.current, blendTime);
}

void PoseConstraint::SetTargetPosition(const Vector& position) { SetGoal(position_, position); }

void PoseConstraint::SetTargetRotationFromMatrix(const Matrix44& m) { SetTargetRotation(Quaternion::fromMatrix(m)); }

void PoseConstraint::SetTargetRotationFromEuler(const Vector& a) {
    SetTargetRotation(Quaternion::fromEuler(a.x, a.y, a.z));
}

void PoseConstraint::SetTargetRotation(const Quaternion& rotation) {
    Quaternion q = rotation;
    if (!CleanRotation(q)) return ReportNaN(*this);
    SetGoal(rotation_, q);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
