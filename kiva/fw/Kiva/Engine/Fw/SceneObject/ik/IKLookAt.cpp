/*
 * Turns a joint towards a world point with limited angles, speed and acceleration, and lets
 * follower joints cover part of what the joint has not yet reached. LookAt::Update runs
 * LookUpdate, which converts the point to angles, steps a state machine from idle through
 * accelerating and cruising to decelerating, and derives one aim point for the joint and one for
 * the followers. After the solve, LookAt::PostSolve has each LookAtJoint write its own joint into
 * the pose buffer. A point from SetReferencePoint lasts until the next PostSolve, so it must be
 * given again before each Update; without it the joint looks straight ahead.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKLookAt.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Dw/SceneGraph/Skeleton.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKBlendOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKVectorOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
using namespace VectorOps;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
using namespace BlendOps;

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kInfinity = std::numeric_limits<float>::infinity();
const M::Vector kAxes[3] = {M::Vector(1, 0, 0, 0), M::Vector(0, 1, 0, 0), M::Vector(0, 0, 1, 0)};
const float kDarkGreen[4] = {0.0f, 0.5019608f, 0.0f, 1.0f};
const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};

// Index 3 or anything else outside 0 to 2 reaches w, so callers that may hold a missing axis test
// it first.
float& At(M::Vector& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }
float At(const M::Vector& v, std::int32_t i) { return i == 0 ? v.x : (i == 1 ? v.y : (i == 2 ? v.z : v.w)); }

// Per component over x, y and z; w 0.
template <class F>
M::Vector Each(const M::Vector& a, const M::Vector& b, F f) {
    return M::Vector(f(a.x, b.x), f(a.y, b.y), f(a.z, b.z), 0.0f);
}
M::Vector Add(const M::Vector& a, const M::Vector& b) { return Each(a, b, [](float x, float y) { return x + y; }); }
M::Vector Min(const M::Vector& a, const M::Vector& b) { return Each(a, b, [](float x, float y) { return std::min(x, y); }); }
M::Vector Max(const M::Vector& a, const M::Vector& b) { return Each(a, b, [](float x, float y) { return std::max(x, y); }); }
template <class P>
bool All(const M::Vector& a, const M::Vector& b, P p) { return p(a.x, b.x) && p(a.y, b.y) && p(a.z, b.z); }

// Bounds are inclusive, and a component that is not a number counts as outside.
bool Inside(const M::Vector& v, const M::Vector& low, const M::Vector& high) {
    return All(v, low, [](float x, float l) { return x >= l; }) && All(v, high, [](float x, float h) { return x <= h; });
}

// n / d where a zero or negative time makes the rate infinite (0 stays 0).
float Rate(float n, float d, bool& infinite) {
    // Falls through to the infinite case when the division overflows, so a tiny time is treated
    // like a zero one. 3 over 0.5 gives 6; 3 over 0 gives infinity and sets the flag.
    if (d > 0.0f) {
        const float r = n / d;
        if (!std::isinf(r)) return r;
    }
    if (n == 0.0f) return 0.0f;
    infinite = true;
    return n > 0.0f ? kInfinity : -kInfinity;
}



bool HasNaN3(const M::Vector& v) { return std::isnan(v.x) || std::isnan(v.y) || std::isnan(v.z); }

IKDataConstraint FollowerHeader(const IKDataFollower& f) {
    IKDataConstraint d{};
    d.flags = f.flags;
    // The kind sits in bits 24 to 26: flags 0x02000000 give 2.
    d.kind = std::int32_t(f.flags >> 24 & 7u);
    d.joint = f.joint;
    d.reference = f.reference;
    return d;
}

}  // namespace

// ---- LookAtJoint ----

LookAtJoint::LookAtJoint(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& header,
                         const IKDataFollower& f)
    : DirectionConstraint(layer, joint, node, header), maxMove_{f.maxMove[0], f.maxMove[1], f.maxMove[2]},
      weight_(f.weight) {
    if (f.flags & 0x10u) {
        flags_ |= kPassive;
        const IKTransform R = AnimatedRelative();
        const Vector k = Rotate(R.rotation, kAxes[aimAxis_]);
        Vector t;
        // The aim axis, seen from the reference joint, points against the offset between the two,
        // so PostSolve reverses the turn for this follower. Only the sign matters, and a joint
        // lying exactly on its reference is not mirrored.
        if (UnitOf(R.translation, t) && t.x * k.x + t.y * k.y + t.z * k.z < 0.0f) flags_ |= kMirrored;
    }
    if (IKJoint* g = Pose().GetJoint(reference_)) referenceLocal_ = g->local;
}

// The joint's animated transform in the frame of its reference joint, or the identity when either
// is absent from the pose buffer.
IKTransform LookAtJoint::AnimatedRelative() {
    IKJoint* g = Pose().GetJoint(reference_);
    IKJoint* j = Pose().GetJoint(joint_);
    if (!g || !j) return IKTransform::Identity();
    return IKTransform::Compose(g->animated.Inverse(), j->animated);
}

void LookAtJoint::Update(const std::int32_t* frameTicks) {
    DirectionConstraint::Update(frameTicks);
    // Snapshot of the reference joint before the solve. PostSolve measures against it, so the
    // difference is what the solve added; without a fresh copy each frame the animation's own
    // motion would be counted too.
    if (IKJoint* g = Pose().GetJoint(reference_)) referenceLocal_ = g->local;
}

// An active follower turns its joint to the target rotation. A passive one only shifts its joint,
// by a limited amount, along with its reference joint.
void LookAtJoint::PostSolve() {
    IKPoseBuffer& pose = Pose();
    IKJoint* joint = pose.GetJoint(joint_);
    if (!joint) return;
    if (!IsPassive()) {
        const Quaternion parent = pose.GetParentModelTransform(joint_).rotation;
        const Quaternion P = pose.GetModelTransform().rotation.multiply(parent);
        // Removing the parent's world rotation turns the world target into the local rotation that
        // the pose buffer takes.
        const Quaternion L = P.conjugate().multiply(GetTargetRotation());
        if (HasNaN(L)) return;  // the previous rotation stays
        pose.SetJointRotation(joint_, L);
        return;
    }
    IKJoint* g = pose.GetJoint(reference_);
    if (!g || reference_ == joint_) return;
    const IKTransform R = AnimatedRelative();
    Quaternion delta = g->local.rotation.multiply(referenceLocal_.rotation.conjugate());
    // weight_ sets how much of the reference's turn the follower goes along with: 0 none, 1 all of
    // it.
    delta = Quaternion::slerp(Quaternion(0, 0, 0, 1), delta, weight_);
    if (IsMirrored()) delta = delta.conjugate();
    if (HasNaN(delta)) return;
    IKTransform carried = referenceLocal_;
    carried.rotation = referenceLocal_.rotation.multiply(delta);
    // Where the joint would be in model space if it hung rigidly from the partly turned reference,
    // keeping its animated offset R.
    const IKTransform N = IKTransform::Compose(IKTransform::Compose(pose.GetParentModelTransform(reference_), carried), R);
    const IKTransform local = IKTransform::Compose(pose.GetParentModelTransform(joint_).Inverse(), N);
    IKTransform moved = joint->local;
    const Vector& old = joint->local.translation;
    // Limits the shift per axis: from 0.10 towards 0.25 with a limit of 0.05 gives 0.15. A
    // difference that is not a number keeps the old value.
    const auto step = [](float now, float was, float limit) {
        const float d = now - was;
        if (std::isnan(d)) return was;
        return was + std::max(-limit, std::min(limit, d));
    };
    // Only the translation changes; moved keeps the joint's rotation from the copy.
    moved.translation = Vector(step(local.translation.x, old.x, maxMove_[0]), step(local.translation.y, old.y, maxMove_[1]),
                               step(local.translation.z, old.z, maxMove_[2]), 1.0f);
    pose.SetJointLocal(joint_, moved);
}

void LookAtJoint::DrawDebug(std::int32_t level) {
    if (!IsPassive()) DirectionConstraint::DrawDebug(level);
}

// ---- LookAt ----

LookAt::LookAt(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : DirectionConstraint(layer, joint, node, d) {
    const std::int32_t side = sideAxis_, up = upAxis_;
    const auto radians = [](std::int32_t v) { return float(v) * kPi / 180.0f; };
    // A missing up or side axis has an index of 3 or more, and its limit is dropped rather than
    // written to w.
    const auto put = [](M::Vector& v, std::int32_t axis, float value) {
        if (axis < 3) At(v, axis) = value;
    };
    const std::int16_t* g = d.lookDegrees;
    LookAtLimits& L = loaded_;
    // Side angles are stored with the opposite sign, so the first value becomes the lower limit:
    // 40 and -30 give -40 and +30 degrees. The up pair comes upper limit first and keeps its sign.
    put(L.lower, side, -radians(g[0]));
    put(L.upper, side, -radians(g[1]));
    put(L.upper, up, radians(g[2]));
    put(L.lower, up, radians(g[3]));
    put(L.rangeLower, side, -radians(g[4]));
    put(L.rangeUpper, side, -radians(g[5]));
    put(L.rangeUpper, up, radians(g[6]));
    put(L.rangeLower, up, radians(g[7]));
    // Stored times become seconds: 15 gives 0.5.
    L.turnTime = float(d.lookTimes[0]) * 10000.0f / 300000.0f;
    L.accelerationTime = float(d.lookTimes[1]) * 10000.0f / 300000.0f;
    L.decelerationTime = float(d.lookTimes[2]) * 10000.0f / 300000.0f;
    bool infinite = false;
    // Speed rises, holds and falls within turnTime, so the distance covered is top speed times
    // span / 2. For a range of 1.5 rad, a turn of 1 s and ramps of 0.25 s each, span is 1.5 and
    // the top speed 2 rad/s, with rates of +8 and -8.
    const float span = 2.0f * L.turnTime - L.accelerationTime - L.decelerationTime;
    for (std::int32_t i = 0; i < 3; ++i) {
        const float top = Rate(2.0f * (At(L.upper, i) - At(L.lower, i)), span, infinite);
        At(L.maximumSpeed, i) = top;
        // An infinite top speed makes both ramps infinite directly; an axis with no range gets
        // speed 0 and never turns.
        At(L.acceleration, i) = std::isinf(top) ? kInfinity : Rate(top, L.accelerationTime, infinite);
        At(L.deceleration, i) = std::isinf(top) ? -kInfinity : -Rate(top, L.decelerationTime, infinite);
    }
    if (infinite)
        IKReport("[LookAt] look times of \"%s\" (%d, %d, %d) give an infinite speed: it turns at once",
                 d.joint ? d.joint : "", d.lookTimes[0], d.lookTimes[1], d.lookTimes[2]);
    // active_ is the working copy that angle sets change, and loaded_ stays as read so that
    // RestoreLimits can go back. UpdateMaxAngle must follow each change of the limits.
    active_ = loaded_;
    UpdateMaxAngle();

    IKPoseBuffer& pose = Pose();
    const Vector p = pose.GetJointWorldPosition(joint_);
    const Vector& a = kAxes[aimAxis_];
    // Until a point is given, the joint looks one unit along its aim axis, and the starting angles
    // are taken from there.
    lookAt_ = aim_ = followerPoint_ = Vector(p.x + a.x, p.y + a.y, p.z + a.z, 1.0f);
    current_ = ComputeLookAngles(lookAt_);

    followers_.reserve(d.followers.size());
    for (const IKDataFollower& f : d.followers) {
        const IKDataConstraint header = FollowerHeader(f);
        const std::int32_t fj = pose.JointIndexOfName(f.joint);
        LookAtJoint* follower = nullptr;
        if (fj < 0) {
            IKReport("[LookAt] follower \"%s\" is not in the layer's pose buffer: left out", f.joint ? f.joint : "");
        } else if ((f.flags >> 28 & 3u) == 3u) {
            IKReport("[LookAt] follower \"%s\" aims along axis 3: left out", f.joint);
        } else {
            const std::int32_t node = pose.GetJoint(fj)->node;
            follower = new LookAtJoint(layer, fj, node, header, f);
        }
        // A follower left out still takes a null slot, which keeps indexes equal to those in the
        // data. Loops over followers_ therefore test for null.
        followers_.push_back(follower);
    }
}

LookAt::~LookAt() {
    for (LookAtJoint* f : followers_) delete f;
}

LookAtJoint* LookAt::GetFollower(std::int32_t i) const {
    return i >= 0 && i < GetFollowerCount() ? followers_[std::size_t(i)] : nullptr;
}

void LookAt::UpdateMaxAngle() {
    float m = 0.0f;
    for (std::int32_t i = 0; i < 3; ++i)
        m = std::max({m, std::fabs(At(active_.upper, i)), std::fabs(At(active_.lower, i))});
    maxAngle_ = m;
}

// Replaces the angle limits by those of the first set with this name; false when there is none.
// The dead zone, speeds and accelerations stay as loaded.
bool LookAt::ApplyAngleSet(const FixedName& name) {
    const IKPresetData* presets = layer_ ? layer_->GetPresetData() : nullptr;
    if (!presets) return false;
    for (const IKPresetData::AngleSet& set : presets->GetAngleSets()) {
        if (std::memcmp(set.name.chars, name.chars, FixedName::kSize) != 0) continue;
        const float* a = set.radians;
        const auto put = [](M::Vector& v, std::int32_t axis, float value) {
            if (axis < 3) At(v, axis) = value;
        };
        // A pair with both values 0 means "not set" and leaves that axis' limits alone. Signs and
        // order follow the constructor.
        if (a[0] != 0.0f || a[1] != 0.0f) {
            put(active_.lower, sideAxis_, -a[0]);
            put(active_.upper, sideAxis_, -a[1]);
        }
        if (a[2] != 0.0f || a[3] != 0.0f) {
            put(active_.upper, upAxis_, a[2]);
            put(active_.lower, upAxis_, a[3]);
        }
        UpdateMaxAngle();
        return true;
    }
    return false;
}

void LookAt::RestoreLimits() {
    // Only these two are restored because an angle set changes nothing else.
    active_.upper = loaded_.upper;
    active_.lower = loaded_.lower;
    UpdateMaxAngle();
}

// Euler angles, in model space, of the turn that brings the aim axis onto the direction from the
// joint to the point. Whenever no direction can be found it returns current_, which callers take
// as a target already reached, so the joint holds still.
LookAt::Vector LookAt::ComputeLookAngles(const Vector& worldPoint) {
    IKPoseBuffer& pose = Pose();
    IKJoint* joint = pose.GetJoint(joint_);
    if (!joint) return current_;
    pose.UpdateJoint(joint_);
    const Vector T = pose.GetInverseModelTransform().TransformPoint(worldPoint);
    const Vector& o = joint->global.translation;
    Vector n;
    if (!UnitOf(Sub(T, o), n)) return current_;  // a point at the joint gives no turn
    const bool jointSpace = (flags_ & kAimInJointSpace) != 0;
    Matrix44 m;
    if (upAxis_ == kNoAxis) {
        // With no up axis the roll is free, so the shortest turn is used.
        Vector a = kAxes[aimAxis_];
        if (jointSpace) a = Rotate(joint->global.rotation, a);
        Matrix44::makeFromQuaternionTranslation(m, ShortestArc(a, n), Vector(0, 0, 0, 1));
    } else {
        Vector u = kAxes[upAxis_];
        if (jointSpace) u = Rotate(joint->global.rotation, u);
        Vector s;
        // Looking along the up axis leaves the side undefined: the angles stay.
        if (!UnitOf(Cross(u, n), s)) return current_;
        Matrix44::makeFromQuaternionTranslation(m, Quaternion(0, 0, 0, 1), Vector(0, 0, 0, 1));
        // Crossing back gives the part of the up axis at right angles to n, so the three rows are
        // perpendicular unit vectors even when the point is above or below the joint.
        const Vector un = Cross(n, s);
        m[aimAxis_] = n;
        m[upAxis_] = un;
        // The mirrored (up, aim) pairs turn the side row round, as the direction aim does.
        const bool mirrored = (upAxis_ + 2) % 3 == aimAxis_;
        // With up y and aim x, y × x is -z, so s is negated to give the side axis z. Otherwise the
        // matrix would be a reflection, which no Euler angles describe.
        m[sideAxis_] = mirrored ? Vector(-s.x, -s.y, -s.z, 0.0f) : s;
    }
    Vector angles;
    m.toEuler(angles);
    if (HasNaN3(angles)) return current_;
    return Vector(angles.x, angles.y, angles.z, 0.0f);
}

// The lower limit is applied last, so it wins if the two are ever crossed.
LookAt::Vector LookAt::Clamped(const Vector& angles) const { return Max(Min(angles, active_.upper), active_.lower); }

void LookAt::LookUpdate(float dt) {
    IKPoseBuffer& pose = Pose();
    const LookAtLimits& L = active_;
    if (!(flags_ & kPointGiven)) {
        // No point since the last PostSolve: the target moves straight ahead of the model, and the
        // joint swings back there at its normal speed.
        const Vector p = pose.GetJointWorldPosition(joint_);
        const Vector a = Rotate(pose.GetModelTransform().rotation, kAxes[aimAxis_]);
        lookAt_ = Vector(p.x + a.x, p.y + a.y, p.z + a.z, 1.0f);
    }
    const Vector target = Clamped(ComputeLookAngles(lookAt_));

    // True when braking now would cover the remaining angle on all axes. At speed 2 and
    // deceleration -8 stopping takes 0.25 s and 0.25 rad. A zero or infinite deceleration needs no
    // distance, so only an exact match counts.
    const auto withinStop = [&] {
        Vector distance;
        for (std::int32_t i = 0; i < 3; ++i) {
            const float v = At(speed_, i), dec = At(L.deceleration, i);
            const float t = dec < 0.0f && std::isfinite(dec) ? std::max(0.0f, -v / dec) : 0.0f;
            At(distance, i) = t > 0.0f ? std::max(0.0f, v * t + dec * t * t / 2.0f) : 0.0f;
        }
        return Inside(target, Sub(current_, distance), Add(current_, distance));
    };
    switch (state_) {
    case kIdle:
        // Targets inside the dead zone around the current angles do not start a turn. Once
        // started, the turn goes on to the target itself and not just to the edge of the zone.
        if (!Inside(target, Add(current_, L.rangeLower), Add(current_, L.rangeUpper))) {
            acceleration_ = L.acceleration;
            state_ = kAccelerating;
        }
        break;
    case kAccelerating:
        if (withinStop()) {
            acceleration_ = L.deceleration;
            state_ = kDecelerating;
        } else if (All(speed_, L.maximumSpeed, [](float v, float m) { return !(v - m < 0.0f); })) {
            // The negated test above also holds for infinity minus infinity, so an instant turn
            // counts as having reached its top speed.
            acceleration_ = Vector(0, 0, 0, 0);
            state_ = kCruising;
        }
        break;
    case kCruising:
        if (withinStop()) {
            acceleration_ = L.deceleration;
            state_ = kDecelerating;
        }
        break;
    default:
        // The target moved away while braking, so speed is picked up again.
        if (!withinStop()) {
            acceleration_ = L.acceleration;
            state_ = kAccelerating;
        }
        break;
    }
    for (std::int32_t i = 0; i < 3; ++i) {
        float& v = At(speed_, i);
        const float a = At(acceleration_, i);
        // An infinite rate reaches its bound at once; inf - inf stops.
        float next = dt > 0.0f && a != 0.0f ? v + a * dt : v;
        if (std::isnan(next)) next = 0.0f;
        // Speed has no sign; the direction is chosen below from the target's side. The floor of 0
        // keeps braking from turning into motion backwards.
        v = std::max(0.0f, std::min(next, At(L.maximumSpeed, i)));
        // The tests avoid 0 times infinity, which is not a number.
        const float step = dt > 0.0f && v > 0.0f ? v * dt : 0.0f;
        float& c = At(current_, i);
        const float t = At(target, i);
        // A step cannot pass the target: from 0.2 towards 0.5 a step of 0.1 gives 0.3, and one of
        // 0.4 gives 0.5. An infinite step lands on it at once.
        c = t >= c ? std::min(t, c + step) : std::max(t, c - step);
    }
    const bool stopped = All(speed_, speed_, [](float v, float) { return v == 0.0f; });
    const bool arrived = All(target, current_, [](float t, float c) { return std::fabs(t - c) - 0.001f < 0.0f; });
    // Clearing speed and acceleration matters because the idle state does not reset them, and the
    // next turn would start with what was left.
    if (stopped || arrived) {
        speed_ = acceleration_ = Vector(0, 0, 0, 0);
        state_ = kIdle;
    }

    // The head turns by the current angles; the followers look as far as the dead zone allows.
    pose.UpdateJoint(joint_);
    const Vector o = pose.GetJoint(joint_)->global.translation;
    const Vector T = pose.GetInverseModelTransform().TransformPoint(lookAt_);
    const Vector d = Sub(T, o);
    const float r = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const Vector& axis = kAxes[aimAxis_];
    // The aim axis stretched to the distance of the looked-at point, so that the derived points
    // lie as far from the joint as the real one.
    const Vector v(axis.x * r, axis.y * r, axis.z * r, 0.0f);
    const auto point = [&](const Vector& angles) {
        const Vector turned = Rotate(Quaternion::fromEuler(angles.x, angles.y, angles.z), v);
        return pose.GetModelTransform().TransformPoint(Vector(o.x + turned.x, o.y + turned.y, o.z + turned.z, 1.0f));
    };
    aim_ = point(current_);
    // With current 0.2, a dead zone of ±0.3 and a target of 0.9 the followers look at 0.5; a
    // target of 0.4 they meet exactly, although the joint itself may not move.
    followerPoint_ = point(Max(Min(target, Add(current_, L.rangeUpper)), Add(current_, L.rangeLower)));
    for (LookAtJoint* f : followers_)
        if (f) f->SetReferencePoint(followerPoint_);
}

void LookAt::Update(const std::int32_t* frameTicks) {
    DirectionConstraint::Update(frameTicks);
    // Comes before the followers' own update, so they work with this frame's point. While disabled
    // or fading out, the angles stand still.
    if (IsEnabled() && !IsFadingOut()) LookUpdate(Seconds(frameTicks));
    for (LookAtJoint* f : followers_)
        if (f) f->Update(frameTicks);
}

void LookAt::PostSolve() {
    if (IsEnabled())
        for (LookAtJoint* f : followers_)
            if (f) f->PostSolve();
    // Cleared even when disabled, so an old point does not carry over to the next frame.
    flags_ &= ~kPointGiven;
}

void LookAt::EnableAt(float blendTime, const Vector& position, const Quaternion& rotation) {
    DirectionConstraint::EnableAt(blendTime, position, rotation);
    for (LookAtJoint* f : followers_)
        if (f) f->EnableAt(blendTime, position, rotation);
}

void LookAt::FadeIn(float blendTime) {
    if (!IsEnabled()) {
        // Switched on from disabled, the look starts already at the limited target angles and at
        // rest, leaving the movement to the blend. Fading in while enabled keeps the motion under
        // way.
        current_ = Clamped(ComputeLookAngles(lookAt_));
        speed_ = acceleration_ = Vector(0, 0, 0, 0);
        state_ = kIdle;
    }
    DirectionConstraint::FadeIn(blendTime);
    for (LookAtJoint* f : followers_)
        if (f) f->FadeIn(blendTime);
}

void LookAt::FadeOut(float blendTime) {
    DirectionConstraint::FadeOut(blendTime);
    for (LookAtJoint* f : followers_)
        if (f) f->FadeOut(blendTime);
}

void LookAt::SetReferencePoint(const Vector& point) {
    // Only stores the point; the angles change at the next Update.
    lookAt_ = point;
    flags_ |= kPointGiven;
}

void LookAt::DrawDebug(std::int32_t level) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    // Red marks the braking phase, green the others.
    const float* colour = state_ == kDecelerating ? kRed : kDarkGreen;
    DrawDirection(level, colour);
    if (level != 1) return;
    // Fans about the up axis: the limits in the colour, the dead zone around the angles solid.
    if (upAxis_ != kNoAxis) {
        IKPoseBuffer& pose = Pose();
        const Vector o = pose.GetJoint(joint_) ? pose.GetJoint(joint_)->global.translation : Vector(0, 0, 0, 1);
        const auto fan = [&](float from, float to, bool solid) {
            constexpr int kSteps = 8;
            // One centre and nine rim points make eight triangles: the first uses 0, 1, 2 and the
            // last 0, 8, 9.
            Vector points[kSteps + 2];
            std::uint16_t indices[3 * kSteps];
            points[0] = pose.GetModelTransform().TransformPoint(o);
            for (int i = 0; i <= kSteps; ++i) {
                Vector angles(0, 0, 0, 0);
                At(angles, upAxis_) = from + (to - from) * float(i) / kSteps;
                const Vector d = Rotate(Quaternion::fromEuler(angles.x, angles.y, angles.z), kAxes[aimAxis_]);
                points[i + 1] = pose.GetModelTransform().TransformPoint(
                    Vector(o.x + 0.3f * d.x, o.y + 0.3f * d.y, o.z + 0.3f * d.z, 1.0f));
                if (i < kSteps) {
                    indices[3 * i] = 0;
                    indices[3 * i + 1] = std::uint16_t(i + 1);
                    indices[3 * i + 2] = std::uint16_t(i + 2);
                }
            }
            draw->DrawTriangles(points, indices, 3 * kSteps, colour, solid, false);
        };
        fan(At(active_.lower, upAxis_), At(active_.upper, upAxis_), false);
        fan(At(current_, upAxis_) + At(active_.rangeLower, upAxis_), At(current_, upAxis_) + At(active_.rangeUpper, upAxis_),
            true);
    }
    for (LookAtJoint* f : followers_)
        if (f) f->DrawDebug(1);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
