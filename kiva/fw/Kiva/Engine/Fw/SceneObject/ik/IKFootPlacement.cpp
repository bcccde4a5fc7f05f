/*
 * Sets an ankle joint on the ground by casting downward rays from an ankle probe and an optional
 * toe probe. Update scales the probe offsets, samples the joints' world pose and finds a ground
 * point and normal; PreSolve casts again from the sampled pose and chooses a Place method, and
 * these end in Apply, which blends in model space and sets the target. PostSolve then tilts the
 * toe with the hit PreSolve left in the probe. The steps share probes_, class_ and mode_, so
 * PreSolve needs the positions and offsets stored before it.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKFootPlacement.h>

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

const M::Vector kUp(0, 1, 0, 0);

// Keeps the w of p and ignores that of v, so moving a point along a direction leaves it a point.
M::Vector AddScaled(const M::Vector& p, const M::Vector& v, float s) {
    return M::Vector(p.x + v.x * s, p.y + v.y * s, p.z + v.z * s, p.w);
}

// Clears the record and the flag together, so that hitFound cannot stay true beside an empty
// record. The floating and aboveGround flags keep their values.
void ForgetHit(FootProbe& p) {
    p.hit = ::Varn::Kiva::Engine::Common::ISceneObject::IIKRaycast::Record{};
    p.hitFound = false;
}

}  // namespace

FootPlacement::FootPlacement(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : PoseConstraint(layer, joint, node, d) {
    for (FootProbe& p : probes_) p.constraint = this;
    BuildProbe(probes_[0], d.footProbes[0]);
    if (d.footProbes[1].joint) BuildProbe(probes_[1], d.footProbes[1]);
}

// A probe whose joint is not in the pose buffer stays disabled and floating.
void FootPlacement::BuildProbe(FootProbe& p, const IKDataFootProbe& r) {
    p.joint = r.joint ? Pose().JointIndexOfName(r.joint) : -1;
    // scaledOffset holds the unscaled offset until the first Update applies the model's scale.
    p.offset = p.scaledOffset = M::Vector(r.offset[0], r.offset[1], r.offset[2], 0.0f);
    p.startHeight = r.startHeight;
    p.rayLength = r.rayLength;
    p.enabled = p.joint >= 0;
}

// Returns the next free id so that constraints can be numbered in a row. The ankle takes an id
// even when disabled: from 4, two probes get 4 and 5 and 6 is returned; without a toe, 5 is
// returned.
std::int32_t FootPlacement::AssignRaycastIds(std::int32_t firstId) {
    probes_[0].rayId = firstId++;
    if (probes_[1].enabled) probes_[1].rayId = firstId++;
    return firstId;
}

const char* FootPlacement::ModeName(std::int32_t mode) {
    static const char* const kNames[] = {"Default", "Motion", "Toe", "Ankle", "AnkleFloating", "AnkleAndToe"};
    // The range test relies on kAnkleAndToe being the last index of kNames, and the names on
    // standing in the order of the mode values.
    return mode >= 0 && mode <= kAnkleAndToe ? kNames[mode] : "Default";
}

// Compares two ground hits along the forward direction F. d is turned to run from the rear point
// to the front one, and w is its part along the front normal. With equal normals, 2 is a step up,
// 3 a step down and 1 level ground; with different normals, 5 is a hollow and 4 a ridge. Hits
// (0,0,0) and (0,0.2,0.2) with both normals up and F = (0,0,1) give w of about 0.71, class 2.
std::int32_t FootPlacement::Classify(const Vector& F, const Vector& P, const Vector& nP, const Vector& Q,
                                     const Vector& nQ) {
    Vector d = Sub(P, Q);
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return 1;
    Vector front = nP;
    if (Dot(d, F) < 0.0f) {
        front = nQ;
        d = Sub(Q, P);
    }
    Vector unit;
    if (!UnitOf(d, unit)) return 1;
    const float w = Dot(unit, front);
    if (Dot(nP, nQ) < 0.999f) return w < 0.0f ? 5 : 4;
    if (w < -0.001f) return 3;
    return w > 0.001f ? 2 : 1;
}

bool FootPlacement::LinePoint(const Vector& P, const Vector& n, const Vector& Q, const Vector& m, Vector& out) {
    const float b = Dot(n, m);
    // A b of 1 would make the divisor zero. The test is written so that NaN is refused too, and
    // out is written only when true is returned.
    if (!(b != 1.0f) || std::isnan(b)) return false;
    const Vector PQ = Sub(P, Q);
    const float r = (b * Dot(m, PQ) - Dot(n, PQ)) / (1.0f - b);
    if (!std::isfinite(r)) return false;
    out = AddScaled(P, n, r);
    return true;
}

FootPlacement::Vector FootPlacement::Forward() const {
    Vector f = Rotate(Pose().GetModelTransform().rotation, Vector(0, 0, 1, 0));
    f.y = 0.0f;
    // The fallback for a model facing straight up or down, whose flattened forward has no length;
    // it relies on UnitOf leaving out alone when it fails.
    Vector out(0, 0, 1, 0);
    UnitOf(f, out);
    return out;
}

// The direction along the toe ground as seen in the vertical plane of F. With F = (0,0,1) the side
// is (-1,0,0): a normal of (0,1,0) gives F back, and a rising slope with normal (0,0.8,-0.6) gives
// (0,0.6,0.8).
FootPlacement::Vector FootPlacement::ToeDirection(const Vector& F) const {
    const Vector side = Cross(F, kUp);
    Vector a(F.x, F.y, F.z, 0.0f);
    UnitOf(Cross(probes_[1].hit.normal, side), a);
    return a;
}

// Both world directions are first brought into the joint's own frame, because the arc is
// multiplied on the right of q. The result turns the joint by the tilt from up to n and keeps its
// heading.
FootPlacement::Quaternion FootPlacement::Tilt(const Quaternion& q, const Vector& n) const {
    const Quaternion back = q.conjugate();
    Vector up, normal;
    if (!UnitOf(Rotate(back, kUp), up) || !UnitOf(Rotate(back, n), normal)) return q;
    return q.multiply(ShortestArc(up, normal));
}

// Returns true only when a body was hit, and then hit, aboveGround and floating are all current.
// Without a raycast or a body the probe counts as floating, so a probe that is not floating after
// a cast has ground.
bool FootPlacement::CastProbe(FootProbe& p, bool reuseSurface) {
    if (!p.enabled) return false;
    const Vector sole = Sub(p.jointPosition, p.scaledOffset);
    const Vector start(sole.x, sole.y + p.startHeight, sole.z, 1.0f);
    const Vector down(0, -1, 0, 0);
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
    // g is how far the ground lies above the sole. With an offset of 0.1 and the joint at height
    // 1, ground at 0.88 gives -0.02: above ground but within the 0.05 tolerance. Ground at 0.8
    // gives -0.1, which is floating.
    const float g = p.scaledOffset.y + p.hit.point.y - p.jointPosition.y;
    p.aboveGround = g < 0.0f;
    p.floating = g + 0.05f < 0.0f;
    return true;
}

// The casts and placements read these copies and not the pose, so they follow a moved root only
// after this has run again.
void FootPlacement::OnRootMoved() {
    IKPoseBuffer& pose = Pose();
    for (FootProbe& p : probes_) {
        if (!p.enabled) continue;
        p.jointRotation = pose.GetJointWorldRotation(p.joint);
        p.jointPosition = Point(pose.GetJointWorldPosition(p.joint));
    }
}

void FootPlacement::Update(const std::int32_t* frameTicks) {
    PoseConstraint::Update(frameTicks);
    frameStep_ = Seconds(frameTicks);
    Advance(placementRotation_, frameStep_);
    Advance(placementPosition_, frameStep_);
    const Vector& scale = Pose().GetModelTransform().scale;
    for (FootProbe& p : probes_)
        if (p.enabled)
            p.scaledOffset = Vector(p.offset.x * scale.x, p.offset.y * scale.y, p.offset.z * scale.z, 0.0f);
    FootProbe& ankle = probes_[0];
    FootProbe& toe = probes_[1];
    // A constraint driven by its target needs no rays: the ground is taken to be level at the
    // target's sole. Old hits are dropped so that PostSolve and DrawDebug do not use them.
    if (flags_ & (kTrackOwnJoint | kPositionFollowsTarget | kRotationFollowsTarget)) {
        groundPoint_ = Point(Sub(GetTargetPosition(), ankle.scaledOffset));
        groundNormal_ = kUp;
        ForgetHit(ankle);
        ForgetHit(toe);
        return;
    }
    OnRootMoved();
    const bool reuse = (flags_ & kReusedGround) != 0;
    const bool ankleHit = CastProbe(ankle, reuse);
    bool useToe = false;
    const Vector F = Forward();
    if (CastProbe(toe, reuse)) {
        class_ = Classify(F, ankle.hit.point, ankle.hit.normal, toe.hit.point, toe.hit.normal);
        // ankleHit is required because the class is only meaningful when both hits exist. The toe
        // ground wins on a step up, or on a ridge where the toe's hit is the higher one.
        useToe = ankleHit && (class_ == 2 || (class_ == 4 && toe.hit.point.y > ankle.hit.point.y));
    } else {
        class_ = 1;
    }
    Vector X;
    const float lift = ankle.scaledOffset.y;
    if (useToe && LinePoint(ankle.hit.point, kUp, toe.hit.point, ToeDirection(F), X)) {
        groundNormal_ = toe.hit.normal;
        groundPoint_ = Point(Sub(AddScaled(X, groundNormal_, lift), ankle.scaledOffset));
        flags_ &= ~kNoGround;
    } else if (ankle.hitFound) {
        groundNormal_ = ankle.hit.normal;
        // Lifts along the normal to where the ankle joint would stand, then removes the offset to
        // get back to the sole. On level ground at height 0 with an offset of (0,0.1,0), the joint
        // would be at 0.1 and the ground point at 0.
        groundPoint_ = Point(Sub(AddScaled(ankle.hit.point, groundNormal_, lift), ankle.scaledOffset));
        flags_ &= ~kNoGround;
    } else {
        groundPoint_ = Point(Sub(ankle.jointPosition, ankle.scaledOffset));
        groundNormal_ = kUp;
        flags_ |= kNoGround;
    }
    // Set only after this update's casts, so reuse begins with the next Update, once there is a
    // ground to reuse.
    SetFlag(kReusedGround, (flags_ & kReuseGround) != 0);
}

void FootPlacement::PreSolve() {
    if (flags_ & (kTrackOwnJoint | kPositionFollowsTarget)) return;
    FootProbe& ankle = probes_[0];
    FootProbe& toe = probes_[1];
    const Vector F = Forward();
    if (!CastProbe(ankle, true)) {
        class_ = 1;
        // The toe is cast even though the ankle found nothing, because its floating flag decides
        // the next line.
        CastProbe(toe, true);
        if (toe.enabled && !toe.floating) PlaceToe(F);
        else PlaceAnkle();
        return;
    }
    if (!CastProbe(toe, true)) {
        class_ = 1;
        PlaceAnkle();
        return;
    }
    class_ = Classify(F, ankle.hit.point, ankle.hit.normal, toe.hit.point, toe.hit.normal);
    switch (class_) {
    case 2:
        PlaceToe(F);
        break;
    case 4:
        if (toe.hit.point.y > ankle.hit.point.y) PlaceToe(F);
        else PlaceAnkle();
        break;
    case 5: {
        const float lift = ankle.scaledOffset.y;
        Vector A = Point(AddScaled(ankle.hit.point, ankle.hit.normal, lift));
        const Vector& n = toe.hit.normal;
        const float h = Dot(n, A) - Dot(n, toe.hit.point);
        // In a hollow the ankle must clear both grounds. With a lift of 0.1 and A only 0.04 from
        // the toe's plane, A moves 0.06 along the toe normal.
        if (h < lift) A = AddScaled(A, n, lift - h);
        PlaceAnkleAndToe(A);
        break;
    }
    default:
        PlaceAnkle();
        break;
    }
}

void FootPlacement::PlaceAnkle() {
    const FootProbe& ankle = probes_[0];
    const FootProbe& toe = probes_[1];
    // A floating ankle keeps its animated position; a toe on the ground can still turn the foot
    // about it.
    if (ankle.floating) {
        if (toe.enabled && !toe.floating) PlaceAnkleAndToe(ankle.jointPosition);
        else Apply(ankle.jointPosition, ankle.jointRotation, kMotion);
        return;
    }
    Vector position = ankle.jointPosition;
    std::int32_t mode = kAnkleFloating;
    // Within the tolerance above the ground the ankle keeps its height and is only tilted; at or
    // below the ground it is moved onto it.
    if (!ankle.aboveGround) {
        position = Point(AddScaled(ankle.hit.point, ankle.hit.normal, ankle.scaledOffset.y));
        mode = kAnkle;
    }
    Apply(position, Tilt(ankle.jointRotation, ankle.hit.normal), mode);
}

void FootPlacement::PlaceToe(const Vector& F) {
    const FootProbe& ankle = probes_[0];
    const FootProbe& toe = probes_[1];
    Vector X;
    // A toe ground running straight up has no line point: the ankle keeps its own ground.
    if (!LinePoint(ankle.jointPosition, kUp, toe.hit.point, ToeDirection(F), X)) {
        if (ankle.hitFound) return PlaceAnkle();
        return Apply(ankle.jointPosition, ankle.jointRotation, kMotion);
    }
    Apply(Point(AddScaled(X, toe.hit.normal, ankle.scaledOffset.y)), Tilt(ankle.jointRotation, toe.hit.normal), kToe);
}

// Keeps the ankle at A and turns the foot so that the toe joint meets the line T + k * s, which
// runs along the toe ground at the toe's height. The foot keeps its length L, so s solves |T + k *
// s - A| = L.
void FootPlacement::PlaceAnkleAndToe(const Vector& A) {
    const FootProbe& ankle = probes_[0];
    const FootProbe& toe = probes_[1];
    const Vector f = Sub(toe.jointPosition, ankle.jointPosition);
    const float L2 = Dot(f, f);
    Vector fu, k;
    const Vector T = AddScaled(toe.hit.point, toe.hit.normal, toe.scaledOffset.y);
    // A foot of no length, or one standing along the toe ground's normal, has no pivot.
    const bool pivots = UnitOf(f, fu) && UnitOf(Cross(toe.hit.normal, Cross(fu, kUp)), k);
    const Vector TA = Sub(T, A);
    const float S = Dot(k, TA);
    // With A = (0,0.3,0), T = (0,0,0.5), k = (0,0,1) and L = 0.5, S is 0.5 and D is 0.25 - (0.34 -
    // 0.25) = 0.16. Then s = -0.5 + 0.4 = -0.1 puts the toe at (0,0,0.4), just 0.5 from A.
    const float D = S * S - (Dot(TA, TA) - L2);
    if (!pivots || !(D >= 0.0f)) {
        // A negative D means the line is out of the foot's reach. PlaceAnkle calls this method
        // only for a floating ankle, so returning to it only for one that is not floating keeps
        // the two from calling each other endlessly.
        if (!ankle.floating && ankle.hitFound) return PlaceAnkle();
        return Apply(Point(A), ankle.jointRotation, kMotion);
    }
    const float s = -S + std::sqrt(D);
    Vector g;
    if (!UnitOf(Sub(AddScaled(T, k, s), A), g)) return Apply(Point(A), ankle.jointRotation, kMotion);
    const Quaternion back = ankle.jointRotation.conjugate();
    Vector from, to;
    UnitOf(Rotate(back, fu), from);
    UnitOf(Rotate(back, g), to);
    Apply(Point(A), ankle.jointRotation.multiply(ShortestArc(from, to)), kAnkleAndToe);
}

void FootPlacement::Apply(const Vector& p, const Quaternion& q, std::int32_t mode) {
    if (HasNaN(q) || std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z)) return;  // the last placement stays
    const IKTransform& inverse = Pose().GetInverseModelTransform();
    const Vector pm = inverse.TransformPoint(Point(p));
    const Quaternion qm = inverse.rotation.multiply(q);
    // A change of mode blends from the current placement over modeBlendTime_, while the first
    // placement after kDefault has nothing to blend from. The restarted blends take this frame's
    // step here; in the other branch Update has already advanced them, so no time is added.
    if (mode_ != kDefault && mode_ != mode) {
        StartAt(placementRotation_, placementRotation_.current, modeBlendTime_);
        StartAt(placementPosition_, placementPosition_.current, modeBlendTime_);
        placementRotation_.goal = qm;
        placementPosition_.goal = pm;
        Advance(placementRotation_, frameStep_);
        Advance(placementPosition_, frameStep_);
    } else {
        SetGoal(placementRotation_, qm);
        SetGoal(placementPosition_, pm);
        Advance(placementRotation_, 0.0f);
        Advance(placementPosition_, 0.0f);
    }
    mode_ = mode;
    const IKTransform& model = Pose().GetModelTransform();
    // The placement is kept in model space and converted back with the current model transform, so
    // a moving model carries it along without blend lag.
    SetTargetPosition(model.TransformPoint(placementPosition_.current));
    SetTargetRotation(model.rotation.multiply(placementRotation_.current));
}

void FootPlacement::PostSolve() {
    const FootProbe& toe = probes_[1];
    if (flags_ & (kTrackOwnJoint | kPositionFollowsTarget)) return;
    if (!toe.enabled || toe.floating || !toe.hitFound || (class_ == 4 && mode_ != kToe)) return;
    IKPoseBuffer& pose = Pose();
    const Quaternion tilted = Tilt(toe.jointRotation, toe.hit.normal);
    // Read from the pose as it is now: this has to run after the foot has been solved, or the
    // toe's local rotation would be relative to an outdated parent.
    const Quaternion parent = pose.GetModelTransform().rotation.multiply(pose.GetParentModelTransform(toe.joint).rotation);
    const Quaternion local = parent.conjugate().multiply(tilted);
    if (!HasNaN(local)) pose.SetJointRotation(toe.joint, local);
}

void FootPlacement::RequestResync() {
    IKConstraint::RequestResync();
    // Makes the next Update cast for fresh ground even while kReuseGround stays set.
    flags_ &= ~kReusedGround;
}

void FootPlacement::SetEnabled(bool on) {
    if (!on) {
        EndBlend(placementRotation_);
        EndBlend(placementPosition_);
        // Lets the first Apply after enabling take the branch without a mode blend, instead of
        // blending from a placement that is out of date.
        mode_ = kDefault;
    }
    PoseConstraint::SetEnabled(on);
}

std::string FootPlacement::DebugLabel(std::int32_t i) const {
    // The mask keeps any index within the two probes. A disabled probe gives an empty label.
    const FootProbe& p = probes_[i & 1];
    if (!p.enabled) return std::string();
    IKPoseBuffer& pose = Pose();
    const auto* skeleton = pose.GetSkeleton();
    const std::int32_t node = pose.GetJoint(p.joint)->node;
    const char* name = skeleton && node >= 0 && node < skeleton->GetJointCount() ? skeleton->GetJoint(node)->GetName() : "";
    char label[128];
    std::snprintf(label, sizeof label, p.floating ? "%s(%s, floating)" : "%s(%s)", name, ModeName(mode_));
    return label;
}

void FootPlacement::DrawDebug(std::int32_t level) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    float colour[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
    if (IsTrackingTargetJoint()) colour[0] = 1.0f, colour[1] = 0.0f;
    for (std::int32_t i = 0; i < 2; ++i) {
        const FootProbe& probe = probes_[i];
        if (!probe.enabled) continue;
        const Vector p = Pose().GetJointWorldPosition(probe.joint);
        draw->DrawSphere(p, 0.01f, colour, false);
        Matrix44 axes;
        Matrix44::makeFromQuaternionTranslation(axes, Pose().GetJointWorldRotation(probe.joint), p);
        draw->DrawAxes(axes, 0.1f);
        if (probe.hitFound) draw->DrawArrow(p, probe.hit.point, colour, 1.0f);
        if (level >= 1) draw->DrawText3D(p, DebugLabel(i).c_str(), colour, 1);
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
