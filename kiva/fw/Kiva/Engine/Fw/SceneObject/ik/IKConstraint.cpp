/*
 * Builds IK constraints, chooses their goals each frame and hands out the resulting targets. Two
 * factories pick a class by kind. The base Update then selects a goal (the own joint, a followed
 * joint or the one already set) and passes it through the virtual setters to the subclass, which
 * advances its blend afterwards. Fades work through the shared flag bits: a fading constraint
 * stays enabled until Update finds its blend finished. The direction constraint ignores the
 * rotation setters and computes its goal in Aim whenever the target is read, using the joint
 * rotation saved by its last Update.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>

#include <Kiva/Engine/Fw/SceneObject/ik/IKBlendOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKFootPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKJointPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLookAt.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKRootAdjust.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cmath>
#include <new>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
using namespace BlendOps;

namespace {

// Even kinds move the position; every kind but 0 and 4 turns the joint. So 0 gives position only,
// 1 rotation only, 2 both and 4 position only.
std::uint32_t KindBits(std::int32_t kind) {
    std::uint32_t bits = 0;
    if ((kind & 1) == 0) bits |= IKConstraint::kAffectsPosition;
    if (kind != 0 && kind != 4) bits |= IKConstraint::kAffectsRotation;
    return bits;
}

// One channel's part of FadeIn; present is the joint's world pose for that channel.
template <class B, class V>
void FadeInChannel(B& b, bool wasFadingOut, bool enabled, bool resync, const V& present, float seconds) {
    // An enabled channel that is not fading out matches neither branch, so calling FadeIn again
    // does not restart its blend.
    if (wasFadingOut) {
        // A fade-out cut short, say 0.2 s in, starts over from its current value so that the
        // target does not jump. One that has not advanced yet is simply ended, unless a resync is
        // about to replace the goal.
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
    // Has to come before the range test: comparisons with a NaN are false, so it would pass there
    // as in range.
    if (std::isnan(q.x) || std::isnan(q.y) || std::isnan(q.z) || std::isnan(q.w)) return false;
    const auto outside = [](float v) { return v < -1.0f || v > 1.0f; };
    // One component out of range replaces all four, not just itself: (0.1, 0, 0, 1.02) becomes (0,
    // 0, 0, 1).
    if (outside(q.x) || outside(q.y) || outside(q.z) || outside(q.w)) {
        const auto snap = [](float v) { return v >= 1.0f ? 1.0f : (v < -1.0f ? -1.0f : 0.0f); };
        q = M::Quaternion(snap(q.x), snap(q.y), snap(q.z), snap(q.w));
    }
    return true;
}

void ReportNaN(const IKConstraint& c) {
    IKReport("[IKConstraint] a target rotation that is not a number was not stored (node %d)", c.GetNodeIndex());
}


}  // namespace

// Starts disabled: only the position and rotation bits for the kind are set, and SetEnabled,
// EnableAt or FadeIn has to turn it on.
IKConstraint::IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind)
    : layer_(layer), kind_(kind), node_(node), joint_(joint), flags_(KindBits(kind)) {}

// The stored kind comes from bits 24 to 27 of the descriptor's flags, whereas
// CreateConstraintFromData picks the class by d.kind. Flags 0x02000003 give kind 2, enabled and
// tracking its own joint, so flags_ becomes 0x30 | 0x1 | 0x40 = 0x71.
IKConstraint::IKConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : layer_(layer), kind_(std::int32_t((d.flags >> 24) & 0xFu)), node_(node), joint_(joint) {
    flags_ = KindBits(kind_);
    if (d.flags & 0x1u) flags_ |= kEnabled;
    if (d.flags & 0x2u) flags_ |= kTrackOwnJoint;
}

// Hands the new object to the caller as a raw pointer; nothing here registers it with the layer.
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
    // Tested before the joint, so a skipped descriptor whose joint is absent is not reported.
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
    case ISO::kIKDirection:
    // Both kinds share the axis check because the aim axis is used as an index. The up axis, in
    // bits 30 and 31, may be 3, which means that no up axis is kept.
    case ISO::kIKLookAt:
        // The axis tables hold x, y and z only.
        if ((d.flags >> 28 & 3u) == 3u) {
            IKReport("[IKConstraint] %s on \"%s\" aims along axis 3: no constraint made",
                     d.kind == ISO::kIKLookAt ? "look-at" : "direction", d.joint ? d.joint : "");
            return nullptr;
        }
        if (d.kind == ISO::kIKLookAt) return new LookAt(layer, joint, node, d);
        return new DirectionConstraint(layer, joint, node, d);
    case ISO::kIKRootAdjust:
        return new RootAdjust(layer, joint, node, d);
    case ISO::kIKFootPlacement:
        return new FootPlacement(layer, joint, node, d);
    case ISO::kIKJointPlacement:
        return new JointPlacement(layer, joint, node, d);
    default:
        return nullptr;
    }
}

// The layer must have a pose buffer by the time this is called, as the pointer is dereferenced
// without a test.
IKPoseBuffer& IKConstraint::Pose() const { return *layer_->GetPoseBuffer(); }

ModelObject* IKConstraint::GetModelObject() const { return layer_->GetModelObject(); }

// Only marks the work: the next Update drops any followed joint and takes the targets from the
// constraint's own joint.
void IKConstraint::RequestResync() {
    SetReuseGround(false);
    flags_ |= kResyncPending;
}

std::int32_t IKConstraint::TargetJointOf(std::int32_t nodeIndex) const {
    return nodeIndex < 0 ? -1 : Pose().JointIndexOfNode(nodeIndex);
}

// targetJoint_ is shared with SetRotationTargetJoint, so the later of the two calls decides the
// joint for both channels, even when it passes follow as false. A negative node stores -1, which
// is no joint.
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

// Runs before the subclass advances its blend, so a goal chosen here counts in the same frame. The
// setters are virtual: a class that overrides one with an empty body is not affected by that call.
void IKConstraint::Update(const std::int32_t* frameTicks) {
    // The observer comes first so that targets or flags it changes are used in this same update.
    if (observer_) observer_->OnUpdate(this, frameTicks);
    IKPoseBuffer& pose = Pose();
    const Vector p = pose.GetJointWorldPosition(joint_);
    const Quaternion r = pose.GetJointWorldRotation(joint_);
    // The follow flags are cleared before the targets are set, so the branches below cannot
    // replace them with another joint's pose in this frame.
    if (flags_ & kResyncPending) {
        SetPositionTargetJoint(false, false, -1);
        SetRotationTargetJoint(false, -1);
        SetTargetPosition(p);
        SetTargetRotation(r);
        flags_ &= ~kResyncPending;
    }
    // With nothing followed and own-joint tracking off, the goals stay as the caller last set
    // them.
    if (!(flags_ & (kPositionFollowsTarget | kRotationFollowsTarget))) {
        if (flags_ & kTrackOwnJoint) {
            SetTargetPosition(p);
            SetTargetRotation(r);
        }
    } else if (targetJoint_ >= 0) {
        // A channel that does not follow takes the own joint's pose, so following only a position
        // leaves the rotation at the joint's present one.
        SetTargetPosition((flags_ & kPositionFollowsTarget) ? pose.GetJointWorldPosition(targetJoint_) : p);
        SetTargetRotation((flags_ & kRotationFollowsTarget) ? pose.GetJointWorldRotation(targetJoint_) : r);
    } else {
        // Following without a joint keeps the target's x and z and takes the height from the own
        // joint: target (2, 5, 3) with the joint at height 1.2 becomes (2, 1.2, 3).
        if ((flags_ & kPositionFollowsTarget) && (flags_ & kKeepOwnHeight)) {
            const Vector t = GetTargetPosition();
            SetTargetPosition(Vector(t.x, p.y, t.z, t.w));
        } else {
            SetTargetPosition(p);
        }
        // A followed rotation without a joint is left untouched, so the goal given through
        // SetTargetRotation stays in force.
        if (!(flags_ & kRotationFollowsTarget)) SetTargetRotation(r);
    }
}

IKConstraint::Vector IKConstraint::GetModelTargetPosition() const {
    return Pose().GetInverseModelTransform().TransformPoint(GetTargetPosition());
}

// Reads the target through the virtual getter, so on a direction constraint this call also
// recomputes the aim.
IKConstraint::Quaternion IKConstraint::GetModelTargetRotation() const {
    return Pose().GetInverseModelTransform().rotation.multiply(GetTargetRotation());
}

// Red while following a target, grey while fading out, green otherwise; following wins when both
// hold.
void IKConstraint::DrawDebug(std::int32_t level) {
    float colour[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    if (IsTrackingTargetJoint()) {
        colour[0] = 1.0f, colour[1] = 0.0f;
    } else if (IsFadingOut()) {
        colour[0] = colour[1] = colour[2] = 0.5019608f;
    }
    DrawBase(level, colour);
}

void IKConstraint::DrawBase(std::int32_t level, const float colour[4]) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    // The joint's position is the fallback anchor: a constraint without a position target draws
    // its axes and name there.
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
        // node_ indexes the skeleton while joint_ indexes the pose buffer, so the two must not be
        // swapped here.
        if (skeleton && node_ >= 0 && node_ < skeleton->GetJointCount())
            draw->DrawText3D(p, skeleton->GetJoint(node_)->GetName(), colour, 1);
    }
}

// ---- Position ----

void PositionConstraint::Update(const std::int32_t* frameTicks) {
    IKConstraint::Update(frameTicks);
    Advance(position_, Seconds(frameTicks));
    // End of a fade-out: the constraint stays enabled until the blend has run its time, and is
    // switched off only here.
    if (IsFadingOut() && !Running(position_.duration, position_.elapsed)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
}

void PositionConstraint::Reset() {
    EndBlend(position_);
    RequestResync();
}

// Switching off ends the blend as well, so no half-finished one is carried over to the next time
// the constraint is enabled.
void PositionConstraint::SetEnabled(bool on) {
    if (!on) EndBlend(position_);
    SetFlag(kEnabled, on);
}

void PositionConstraint::EnableAt(float blendTime, const Vector& position, const Quaternion&) {
    SetEnabled(true);
    StartAt(position_, position, blendTime);
}

// The fading and enabled states are read before they change, because they decide where the blend
// starts: from the current value after a fade-out, from the joint's pose when disabled.
void PositionConstraint::FadeIn(float blendTime) {
    const bool wasFadingOut = IsFadingOut();
    flags_ &= ~kFadingOut;
    FadeInChannel(position_, wasFadingOut, IsEnabled(), (flags_ & kResyncPending) != 0,
                  Pose().GetJointWorldPosition(joint_), blendTime);
    SetEnabled(true);
}

void PositionConstraint::FadeOut(float blendTime) {
    // Safe to call every frame: without this test each call would restart the blend and the fade
    // would never end.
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

// Does nothing when disabled or already fading, so a second call cannot lengthen the fade.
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

// A rejected rotation leaves the earlier goal in place. The matrix and Euler setters come through
// here too, so they get the same check.
void RotationConstraint::SetTargetRotation(const Quaternion& rotation) {
    Quaternion q = rotation;
    if (!CleanRotation(q)) return ReportNaN(*this);
    SetGoal(rotation_, q);
}

// ---- Pose ----

PoseConstraint::PoseConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node, std::int32_t kind)
    : IKConstraint(layer, joint, node, kind) {
    // Set on top of the kind's bits; SetRotationHeld can clear it later.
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
    // Both channels must have finished, as SetEnabled(false) ends the two blends together and
    // would cut the slower one short.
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
    // Both calls must see the same enabled state, so SetEnabled(true) waits until the two channels
    // have been started.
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

// ---- Direction ----

namespace {

// Indexed by axis number, 0 to 2. The w of 0 marks a direction, which a translation does not move.
const M::Vector kAxes[3] = {M::Vector(1, 0, 0, 0), M::Vector(0, 1, 0, 0), M::Vector(0, 0, 1, 0)};

M::Vector Minus(const M::Vector& a, const M::Vector& b) { return M::Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }

M::Vector Unit(const M::Vector& v) {
    M::Vector out;
    M::Vector(v.x, v.y, v.z, 0.0f).normalize3(out);
    return out;
}

M::Vector CrossOf(const M::Vector& a, const M::Vector& b) {
    return M::Vector(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f);
}

// An exact test without a tolerance: a very short vector still counts as a direction.
bool IsZero(const M::Vector& v) { return v.x == 0.0f && v.y == 0.0f && v.z == 0.0f; }

}  // namespace

// Bits 28 and 29 hold the aim axis, bits 30 and 31 the up axis. A top hex digit of 6 (binary 0110)
// gives aim 2 (z) and up 1 (y), so the side axis is x. sideAxis_ reads the other two and must stay
// declared after them in the class.
DirectionConstraint::DirectionConstraint(IKLayer* layer, std::int32_t joint, std::int32_t node,
                                         const IKDataConstraint& d)
    : RotationConstraint(layer, joint, node, d),
      reference_(layer->GetPoseBuffer()->JointIndexOfName(d.reference)),
      aimAxis_(std::int32_t(d.flags >> 28 & 3u)),
      upAxis_(std::int32_t(d.flags >> 30 & 3u)),
      sideAxis_(SideAxis(upAxis_, aimAxis_)) {
    if (d.flags & 0x8u) flags_ |= kAimInJointSpace;
    if (d.flags & 0x20u) flags_ |= kAimAtReferenceHeight;
    // KindBits sets this bit for even kinds, but this class moves no position; clearing it keeps
    // GetFlags in line with AffectsPosition.
    flags_ &= ~kAffectsPosition;
    EndBlend(rotation_);
    // Elapsed equal to duration means that no blend time remains at the start.
    rotation_.duration = rotation_.elapsed = 1.0f;
}

std::int32_t DirectionConstraint::SideAxis(std::int32_t up, std::int32_t aim) {
    if (up < 0 || up >= kNoAxis || aim < 0 || aim >= kNoAxis || up == aim) return kNoAxis;
    // The three axis numbers add up to 3, so subtracting two leaves the third: up 1 and aim 2 give
    // 0.
    return 3 - up - aim;
}

void DirectionConstraint::Update(const std::int32_t* frameTicks) {
    IKConstraint::Update(frameTicks);
    // SetTargetRotation is empty in this class, so the base Update cannot store the joint's
    // rotation; it goes straight into the goal here.
    if (IsTrackingOwnJoint()) SetGoal(rotation_, Pose().GetJointWorldRotation(joint_));
    Advance(rotation_, Seconds(frameTicks));
    if (IsFadingOut() && !Running(rotation_.duration, rotation_.elapsed)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
    Pose().UpdateJoint(joint_);
    // Saved in model space for Aim, which may run after the joint has been turned and still needs
    // this rotation. If the joint is absent, the previous value stays.
    if (IKJoint* j = Pose().GetJoint(joint_)) animated_ = j->global.rotation;
}

// A missing reference joint aims from the joint itself.
DirectionConstraint::Vector DirectionConstraint::ReferencePosition() {
    const std::int32_t j = Pose().GetJoint(reference_) ? reference_ : joint_;
    Pose().UpdateJoint(j);
    return Pose().GetJoint(j)->global.translation;
}

DirectionConstraint::Quaternion DirectionConstraint::GetTargetRotation() const {
    // The goal is recomputed each time a solver asks for it.
    return const_cast<DirectionConstraint*>(this)->Aim();
}

// Works in model space or joint space, limits the turn, and stores the goal in world space.
// Whenever no usable direction comes out, it returns the blend towards the earlier goal.
DirectionConstraint::Quaternion DirectionConstraint::Aim() {
    IKPoseBuffer& pose = Pose();
    const IKTransform& model = pose.GetModelTransform();
    const auto blend = [this] {
        if (Running(rotation_.duration, rotation_.elapsed))
            rotation_.current = Quaternion::slerp(rotation_.start, rotation_.goal, rotation_.elapsed / rotation_.duration);
        else
            EndBlend(rotation_);
        return rotation_.current;
    };
    IKJoint* joint = pose.GetJoint(joint_);
    if (!joint) return blend();
    if (IsFadingOut()) {
        // While fading out the goal is the saved animated rotation in world space, so the joint is
        // led back to its animation instead of the aim point.
        SetGoal(rotation_, model.rotation.multiply(animated_));
        return blend();
    }
    pose.UpdateJoint(joint_);
    // A copy, so that updating the reference joint below cannot change the frame being worked in.
    const IKTransform J = joint->global;
    const IKTransform inverse = J.Inverse();
    const Vector reference = ReferencePosition();
    // The aim point is given in world space, but joint transforms are relative to the model, so it
    // is converted before the two are compared.
    Vector T = pose.GetInverseModelTransform().TransformPoint(aim_);
    if (flags_ & kAimAtReferenceHeight) T.y = reference.y;
    const bool jointSpace = (flags_ & kAimInJointSpace) != 0;

    Quaternion Q(0, 0, 0, 1);
    bool turnInModel = false;
    if (upAxis_ == kNoAxis) {
        Vector a = kAxes[aimAxis_];
        // Unless the aim is in joint space, the axis is one of the model's; the inverse of the
        // animated rotation brings it into the joint's space, where d is measured.
        if (!jointSpace) a = Rotate(animated_.conjugate(), a);
        const Vector d = Minus(inverse.TransformPoint(T), inverse.TransformPoint(reference));
        // A point at the reference joint or straight behind the aim gives no turn.
        if (!IsZero(d)) Q = ShortestArc(Unit(a), Unit(d));
    } else {
        const Vector d = jointSpace ? Minus(inverse.TransformPoint(T), inverse.TransformPoint(reference)) : Minus(T, reference);
        if (IsZero(d)) {
            if (!jointSpace) {
                // With no direction to aim along, the goal is the joint's present rotation. In
                // joint space the identity Q gives the same result further down.
                SetGoal(rotation_, pose.GetJointWorldRotation(joint_));
                return blend();
            }
        } else {
            const Vector n = Unit(d);
            const Vector s = Unit(CrossOf(kAxes[upAxis_], n));
            // Aiming along the up axis leaves the side undefined: the previous aim stays.
            if (IsZero(s) || std::isnan(s.x) || std::isnan(s.y) || std::isnan(s.z)) return blend();
            // n and s are perpendicular unit vectors, so u needs no normalizing. With up y and aim
            // z, a point straight ahead gives n = (0, 0, 1), s = (1, 0, 0) and u = (0, 1, 0),
            // which is no turn at all.
            const Vector u = CrossOf(n, s);
            Matrix44 m;
            // Starts from the identity because only three rows are written below; the fourth has
            // to be valid already.
            Matrix44::makeFromQuaternionTranslation(m, Quaternion(0, 0, 0, 1), Vector(0, 0, 0, 1));
            const auto row = [&m](std::int32_t i, const Vector& v) { m[i] = Vector(v.x, v.y, v.z, 0.0f); };
            row(aimAxis_, n);
            row(upAxis_, u);
            // For (up, aim) = (y, x), (z, y) and (x, z) the rows n, n x s, s are a mirror: the
            // side row is turned round so that the frame stays a proper rotation.
            const bool mirrored = (upAxis_ + 2) % 3 == aimAxis_;
            row(sideAxis_, mirrored ? Vector(-s.x, -s.y, -s.z, 0.0f) : s);
            Q = Quaternion::fromMatrix(m);
            // This frame is built from model axes, so Q must be applied after the animated
            // rotation and not inside the joint's space.
            turnInModel = !jointSpace;
        }
    }
    // Limit the turn to the maximum angle about the same axis.
    if (Q.w < 0.0f) Q = Quaternion(-Q.x, -Q.y, -Q.z, -Q.w);
    const float angle = 2.0f * std::acos(std::min(1.0f, Q.w));
    if (angle > maxAngle_) {
        const Vector axis = Unit(Vector(Q.x, Q.y, Q.z, 0.0f));
        // A quaternion holds half the angle: a turn of 1.57 limited to 0.5 radians uses h = 0.25,
        // so w becomes about 0.969 and the axis is scaled by about 0.247.
        const float h = 0.5f * maxAngle_;
        Q = Quaternion(axis.x * std::sin(h), axis.y * std::sin(h), axis.z * std::sin(h), std::cos(h));
    }
    if (HasNaN(Q)) return blend();
    // The right-hand factor acts first: a model-space turn follows the animated rotation, a
    // joint-space turn comes before the joint's present one. The model's rotation comes last and
    // makes the goal a world rotation.
    const Quaternion goal = turnInModel ? model.rotation.multiply(Q).multiply(animated_)
                                        : model.rotation.multiply(J.rotation).multiply(Q);
    // Tested again because the model's or the joint's rotation may bring in a NaN that Q did not
    // have; the earlier goal then stays.
    if (HasNaN(goal)) return blend();
    SetGoal(rotation_, goal);
    return blend();
}

// Uses one fixed colour, so following and fading are not visible here as they are in the base
// drawing.
void DirectionConstraint::DrawDebug(std::int32_t level) {
    static const float kDarkGreen[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    DrawDirection(level, kDarkGreen);
}

void DirectionConstraint::DrawDirection(std::int32_t level, const float colour[4]) {
    DrawBase(level, colour);
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    const Vector start = Pose().GetJointWorldPosition(joint_);
    Vector end = aim_;
    // The arrow ends at the aim point as given, except for this height, which is read in world
    // space because the drawing is in world space.
    if ((flags_ & kAimAtReferenceHeight) && Pose().GetJoint(reference_)) end.y = Pose().GetJointWorldPosition(reference_).y;
    // A point that is not a number would give the arrow no direction.
    const auto finite = [](const Vector& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(start) || !finite(end)) return;
    draw->DrawArrow(start, end, colour, 1.0f);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
