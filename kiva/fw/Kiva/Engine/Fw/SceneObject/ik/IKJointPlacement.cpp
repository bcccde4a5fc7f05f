/*
 * Casts the probes' rays downwards before the solve, works out the turn that brings the joint in
 * line with the ground, and hands it to the base constraint as a world target rotation. PreSolve
 * runs the whole path: CastProbe fills the hits, two directions give a turn in the joint's own
 * frame, weight_ scales it, and SetGroundRotation blends it when the contact changes. Update moves
 * the clocks of the ground blend and the fade weight, which the enable and fade methods set up.
 * AssignRaycastIds belongs before the first cast, as a probe's ray id is -1 until then.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKJointPlacement.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKBlendOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKVectorOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>

#include <cmath>
#include <cstdio>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
using namespace VectorOps;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
using namespace BlendOps;

namespace {


// Leaves floating as it was: only BuildProbe, CastProbe and PreSolve write that flag.
void ForgetHit(JointProbe& p) {
    p.hit = ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast::Record{};
    p.hitFound = false;
}

}  // namespace

JointPlacement::JointPlacement(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : RotationConstraint(layer, joint, node, d) {
    for (JointProbe& p : probes_) p.constraint = this;
    BuildProbe(probes_[0], d.jointProbes[0]);
    if (d.jointProbes[1].joint) BuildProbe(probes_[1], d.jointProbes[1]);
}

// A probe whose joint is not in the pose buffer stays disabled: it is never cast.
void JointPlacement::BuildProbe(JointProbe& p, const IKDataJointProbe& r) {
    p.joint = r.joint ? Pose().JointIndexOfName(r.joint) : -1;
    p.startHeight = r.startHeight;
    p.rayLength = r.rayLength;
    p.soleHeight = r.soleHeight;
    p.offset = Vector(r.offset[0], r.offset[1], r.offset[2], 0.0f);
    p.enabled = p.joint >= 0;
    // An absent joint reads as floating, so PreSolve never takes it for ground contact.
    p.floating = !p.enabled;
}

// Returns the next free id. The first probe uses up an id even when disabled, which keeps the
// numbering in step with GetRaycastCount.
std::int32_t JointPlacement::AssignRaycastIds(std::int32_t firstId) {
    probes_[0].rayId = firstId++;
    if (probes_[1].enabled) probes_[1].rayId = firstId++;
    return firstId;
}

// World position of the probe point, on the animated pose or on the current one. UpdateJoint comes
// first because the joint's global transform is read right after it.
JointPlacement::Vector JointPlacement::ProbePoint(const JointProbe& p, bool animated) {
    IKPoseBuffer& pose = Pose();
    pose.UpdateJoint(p.joint);
    const IKJoint* j = pose.GetJoint(p.joint);
    const IKTransform& frame = animated ? j->animated : j->global;
    return pose.GetModelTransform().TransformPoint(frame.TransformPoint(p.offset));
}

bool JointPlacement::CastProbe(JointProbe& p, bool reuseSurface) {
    if (!p.enabled) return false;
    const Vector point = ProbePoint(p, false);
    // The ray starts above the point so that ground already higher than the foot is still met:
    // with startHeight 0.5 and rayLength 1.2 it covers 0.5 above to 0.7 below.
    const Vector start(point.x, point.y + p.startHeight, point.z, 1.0f);
    const Vector down(0.0f, -1.0f, 0.0f, 0.0f);
    IKLayer::Raycast* raycast = layer_->GetRaycast();
    if (!raycast) {
        p.floating = true;
        return false;
    }
    p.hit = *raycast->Cast(p.rayId, start, down, p.rayLength, reuseSurface);
    p.hitFound = p.hit.body != nullptr;
    if (!p.hitFound) {
        p.floating = true;
        return false;
    }
    const Vector animated = ProbePoint(p, true);
    // The ray follows the current pose, but contact is judged on the animated one. With ground at
    // 0, soleHeight 0.1 and the animated point at 0.25 the result is -0.15, floating; at 0.05 it
    // is +0.05, in contact. A floating probe still returns true, since its ray did hit.
    p.floating = p.hit.point.y + p.soleHeight - animated.y < 0.0f;
    return true;
}

void JointPlacement::PreSolve() {
    Quaternion q(0, 0, 0, 1);
    std::int32_t contact = kNoGround;
    JointProbe& first = probes_[0];
    JointProbe& second = probes_[1];
    CastProbe(first, false);
    CastProbe(second, false);
    // Ground under probe 2 is reached along the vertical: a wall there gives no height.
    if (second.enabled && !second.floating && !(second.hit.normal.y != 0.0f)) second.floating = true;
    IKPoseBuffer& pose = Pose();
    // One probe in contact is enough, but the first must exist, because its joint supplies the
    // frame in which the turn is measured.
    if (first.enabled && (!first.floating || (second.enabled && !second.floating))) {
        pose.UpdateJoint(first.joint);
        const IKTransform J = pose.GetJoint(first.joint)->global;
        const IKTransform inverse = J.Inverse();
        const Vector P1 = J.TransformPoint(first.offset);
        contact = first.floating ? kSecondOnly : kBoth;
        Vector d0, D;
        bool usable;
        if (second.enabled) {
            pose.UpdateJoint(second.joint);
            const Vector P2 = pose.GetJoint(second.joint)->global.TransformPoint(second.offset);
            usable = UnitOf(inverse.TransformPoint(P2), d0);
            Vector G = P2;
            // A floating second probe keeps G at its present place, so distant ground does not
            // pull on it.
            if (second.floating) {
                contact = kFirstOnly;
            } else {
                const Vector& h = second.hit.point;
                // soleHeight is a distance along the ground normal, so the vertical lift is larger
                // on a slope: 0.1 with normal.y 0.8 gives 0.125. The division relies on the check
                // above that turns a hit with normal.y 0 into a floating one.
                G = pose.GetInverseModelTransform().TransformPoint(
                    Vector(h.x, h.y + second.soleHeight / second.hit.normal.y, h.z, 1.0f));
            }
            D = Vector(G.x - P1.x, G.y - P1.y, G.z - P1.z, 0.0f);
        } else {
            contact = kFirstOnly;
            // With a single probe the model's up axis is turned onto the ground normal, both
            // expressed in the joint's frame.
            usable = UnitOf(inverse.RotateVector(Vector(0, 1, 0, 0)), d0);
            D = pose.GetInverseModelTransform().RotateVector(first.hit.normal);
        }
        Vector d1;
        // A zero or non-number direction places nothing: the identity with the contact found.
        if (usable && UnitOf(inverse.RotateVector(D), d1)) q = ShortestArc(d0, d1);
    }
    // Weight 0 gives no turn, 0.5 half the angle, 1 the full turn.
    q = Quaternion::slerp(Quaternion(0, 0, 0, 1), q, weight_);
    if (HasNaN(q)) q = Quaternion(0, 0, 0, 1);
    SetGroundRotation(q, contact);
}

void JointPlacement::SetGroundRotation(const Quaternion& rotation, std::int32_t contact) {
    // An unusable rotation leaves the blend, the last contact and the target as they were.
    if (HasNaN(rotation)) return;
    if (lastContact_ != kNoContact && lastContact_ != contact) {
        // A second contact change during a blend swaps the goal but keeps the clock: a change 0.1
        // s into the 0.2 s leaves 0.1 s, so flickering contacts cannot hold the blend at its
        // start.
        if (Running(ground_.duration, ground_.elapsed)) {
            ground_.goal = rotation;
        } else {
            // Starting from the rotation now in use avoids a jump at the change.
            ground_.start = ground_.current;
            ground_.goal = rotation;
            ground_.duration = kContactBlend;
            ground_.elapsed = 0.0f;
        }
    } else {
        SetGoal(ground_, rotation);
    }
    // No time passes here; Update adds it. The call stands before the target is set because that
    // reads ground_.current.
    Advance(ground_, 0.0f);
    lastContact_ = contact;
    const std::int32_t j = probes_[0].enabled ? probes_[0].joint : joint_;
    // The turn was measured in the joint's frame, hence it is multiplied on the right of the world
    // rotation.
    SetTargetRotation(Pose().GetJointWorldRotation(j).multiply(ground_.current));
}

void JointPlacement::Update(const std::int32_t* frameTicks) {
    RotationConstraint::Update(frameTicks);
    if (flags_ & (kTrackOwnJoint | kPositionFollowsTarget | kRotationFollowsTarget)) {
        // While the joint tracks itself or follows its target, the ground has no say: the turn
        // goes to identity and old hits are dropped.
        SetGroundRotation(Quaternion(0, 0, 0, 1), kNoGround);
        ForgetHit(probes_[0]);
        ForgetHit(probes_[1]);
        return;
    }
    const float dt = Seconds(frameTicks);
    Advance(ground_, dt);
    weightElapsed_ += dt;
    // Linear fade: from 0 to 1 over 0.5 s, 0.125 s in gives 0.25. A duration of 0 takes the other
    // branch, so nothing is divided by it.
    if (weightDuration_ > weightElapsed_) {
        const double s = double(weightElapsed_) / double(weightDuration_);
        weight_ = float((1.0 - s) * weightStart_ + s * weightGoal_);
    } else {
        weight_ = weightGoal_;
        weightDuration_ = weightElapsed_ = 0.0f;
    }
    // The end of a fade-out is what disables the constraint. It is tested after the weight step,
    // which zeroes the clock on arrival.
    if (IsFadingOut() && !Running(weightDuration_, weightElapsed_)) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
}

void JointPlacement::SetEnabled(bool on) {
    if (on) {
        weightGoal_ = 1.0f;
        // A running blend keeps its present weight and only gets the goal 1; otherwise the weight
        // jumps to 1.
        if (!Running(weightDuration_, weightElapsed_)) weight_ = 1.0f;
    } else {
        weightGoal_ = weight_ = 0.0f;
        weightDuration_ = weightElapsed_ = 0.0f;
        // Without a last contact, the first ground found after re-enabling does not start a
        // contact blend from the old state.
        lastContact_ = kNoContact;
    }
    RotationConstraint::SetEnabled(on);
}

void JointPlacement::FadeIn(float blendTime) {
    // Starting at the present weight lets a fade-in take over a half-finished fade-out without a
    // step.
    weightStart_ = weight_;
    weightGoal_ = 1.0f;
    weightDuration_ = blendTime;
    weightElapsed_ = 0.0f;
    RotationConstraint::FadeIn(blendTime);
    flags_ &= ~kFadingOut;
}

void JointPlacement::FadeOut(float blendTime) {
    // A repeated call must not restart the clock of a fade-out under way.
    if (!IsEnabled() || IsFadingOut()) return;
    weightStart_ = weight_;
    weightGoal_ = 0.0f;
    weightDuration_ = blendTime;
    weightElapsed_ = 0.0f;
    RotationConstraint::FadeOut(blendTime);
}

float JointPlacement::GetRemainingBlendTime() const {
    return IsFadingOut() ? weightDuration_ - weightElapsed_ : 0.0f;
}

void JointPlacement::DrawDebug(std::int32_t level) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    float colour[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    if (IsTrackingTargetJoint()) colour[0] = 1.0f, colour[1] = 0.0f;
    const auto* skeleton = Pose().GetSkeleton();
    for (JointProbe& probe : probes_) {
        if (!probe.enabled) continue;
        const Vector p = ProbePoint(probe, false);
        draw->DrawSphere(p, 0.01f, colour, false);
        Matrix44 axes;
        Matrix44::makeFromQuaternionTranslation(axes, Pose().GetJointWorldRotation(probe.joint), p);
        draw->DrawAxes(axes, 0.1f);
        if (probe.hitFound) draw->DrawArrow(p, probe.hit.point, colour, 1.0f);
        if (level < 1 || !skeleton) continue;
        const std::int32_t node = Pose().GetJoint(probe.joint)->node;
        if (node < 0 || node >= skeleton->GetJointCount()) continue;
        char label[128];
        std::snprintf(label, sizeof label, "%s%s", skeleton->GetJoint(node)->GetName(),
                      probe.floating ? "(floating)" : "");
        draw->DrawText3D(p, label, colour, 1);
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
