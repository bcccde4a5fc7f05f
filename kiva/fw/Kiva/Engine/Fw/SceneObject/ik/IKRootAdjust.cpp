/*
 * Turns the ground found by foot placements into a world target for the root joint. Update must
 * run first in a frame: it stores the frame time, advances the blends, ends a finished fade-out
 * and carries out a requested re-anchoring. PreSolve then links the feet once, lets UpdateEntry
 * work out each entry's height offset and tilt, and combines the first one or two entries into the
 * target. An entry's reference point carries its state between frames: its distance from the
 * animated anchor gives the movement, and its height above the anchor gives the offset.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKRootAdjust.h>

#include <Kiva/Engine/Dw/RenderInterface/Util/Utility.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKBlendOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKFootPlacement.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKVectorOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
using namespace VectorOps;
namespace Util = ::Varn::Kiva::Engine::Dw::RenderInterface::Util;
using namespace BlendOps;

namespace {

const M::Quaternion kIdentity(0, 0, 0, 1);


// A blend runs while duration > elapsed, and an idle one has both at 0. From 0.2 to 0 over 0.5 s,
// at 0.1 s, current is 0.2 - 0.2 * 0.2 = 0.16; at the end it lands exactly on goal.
void Advance(RootAdjustEntry::Offset& o, float dt) {
    o.elapsed += dt;
    if (o.duration > o.elapsed) {
        o.current = float(double(o.start) + double(o.goal - o.start) * (double(o.elapsed) / double(o.duration)));
    } else {
        o.current = o.goal;
        o.duration = o.elapsed = 0.0f;
    }
}

// start may stay stale, because Advance does not read it once duration is 0.
void Finish(RootAdjustEntry::Offset& o, float goal) {
    o.goal = o.current = goal;
    o.duration = o.elapsed = 0.0f;
}

void Finish(IKRotationBlend& b, const M::Quaternion& goal) {
    b.goal = b.current = goal;
    b.duration = b.elapsed = 0.0f;
}

bool Usable(const FootPlacement* f) { return f && f->IsEnabled() && !f->HasNoGround(); }

}  // namespace

RootAdjust::RootAdjust(IKLayer* layer, std::int32_t joint, std::int32_t node, const IKDataConstraint& d)
    : PoseConstraint(layer, joint, node, d) {
    // Version 2 and the invalid 0 have no entries; version 1 entries carry names only.
    if (d.rootVersion == 1 || d.rootVersion >= 3) {
        initialSpeed_ = d.initialSpeed;
        entries_.resize(d.rootEntries.size());
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const IKDataRootEntry& r = d.rootEntries[i];
            RootAdjustEntry& e = entries_[i];
            e.tilt.start = e.tilt.goal = e.tilt.current = kIdentity;
            for (int k = 0; k < 2; ++k) {
                if (!r.feet[k]) continue;
                // Counts each name given, whether or not the buffer has the joint; LinkFeet
                // compares its links with this number.
                ++namedFeet_;
                e.feet[k].joint = Pose().JointIndexOfName(r.feet[k]);
            }
            e.anchor = M::Vector(r.anchor[0], r.anchor[1], r.anchor[2], 0.0f);
            e.leadThreshold = r.leadThreshold;
            e.tiltFactor = r.tiltFactor;
        }
    }
    speed_ = initialSpeed_;
}

void RootAdjust::Update(const std::int32_t* frameTicks) {
    frameTime_ = Seconds(frameTicks);
    bool finished = true;
    for (RootAdjustEntry& e : entries_) {
        Advance(e.offset, frameTime_);
        BlendOps::Advance(e.tilt, frameTime_);
        finished = finished && !(e.offset.duration > e.offset.elapsed);
    }
    // FadeOut gives offsets and tilts the same duration, so the offsets alone tell when the fade
    // is over.
    if (IsFadingOut() && finished) {
        flags_ &= ~kFadingOut;
        SetEnabled(false);
    }
    if (flags_ & kReanchor) {
        flags_ &= ~kReanchor;
        const IKTransform& model = Pose().GetModelTransform();
        // Starting again at the anchor's present place keeps the distance covered since the last
        // reference from being read as movement.
        for (RootAdjustEntry& e : entries_) e.reference = model.TransformPoint(Point(e.anchor));
    }
}

bool RootAdjust::LinkFeet() {
    std::int32_t linked = 0;
    for (auto* walk = layer_->GetConstraintsByKind(ISO::kIKFootPlacement); walk->IsValid(); walk->Next()) {
        auto* foot = dynamic_cast<FootPlacement*>(walk->Get());
        if (!foot) continue;
        bool found = false;
        // A placement fills at most one link, the first with its joint. Two names and a single
        // matching placement give 1 against 2, and linking fails.
        for (RootAdjustEntry& e : entries_) {
            for (RootAdjustEntry::FootLink& link : e.feet)
                if (link.joint >= 0 && link.joint == foot->GetJointIndex()) {
                    link.foot = foot;
                    ++linked;
                    found = true;
                    break;
                }
            if (found) break;
        }
    }
    return linked == namedFeet_;
}

void RootAdjust::PreSolve() {
    if (entries_.empty()) {
        SetEnabled(false);
        return;
    }
    if (!(flags_ & kFeetLinked)) {
        if (!LinkFeet()) {
            IKReport("%s", "FootDataが見つかりません。FBIKデータを確認してください。");
            SetEnabled(false);
            return;
        }
        // Set only on success: a failed search disables the constraint, and PreSolve searches
        // again if it runs after being enabled.
        flags_ |= kFeetLinked;
    }
    for (RootAdjustEntry& e : entries_) UpdateEntry(e);

    IKPoseBuffer& pose = Pose();
    const IKTransform& model = pose.GetModelTransform();
    const RootAdjustEntry& E0 = entries_[0];
    if (entries_.size() == 1) {
        const Vector p = pose.GetJointWorldPosition(joint_);
        SetTargetPosition(Vector(p.x, p.y + E0.offset.current, p.z, 1.0f));
        // The global transform is recomputed lazily, so it must be brought up to date before it is
        // read.
        pose.UpdateJoint(joint_);
        SetTargetRotation(model.rotation.multiply(pose.GetJoint(joint_)->global.rotation).multiply(E0.tilt.current));
        return;
    }
    const RootAdjustEntry& E1 = entries_[1];
    // With two entries the root is carried by the line between the anchors. s turns that line onto
    // the one between the raised anchors, and the joint, taken relative to the first anchor, is
    // turned with it and set down on the raised first anchor. Anchors at z 0 and z 1 with offsets
    // 0 and 0.1 lift a joint halfway between them by about 0.05. Only the first entry's tilt is
    // used.
    const Vector L0 = Point(E0.anchor), L1 = Point(E1.anchor);
    const Vector A0(L0.x, L0.y + E0.offset.current, L0.z, 1.0f), A1(L1.x, L1.y + E1.offset.current, L1.z, 1.0f);
    Vector d(0, 0, 0, 0), b(0, 0, 0, 0);
    UnitOf(Vector(L1.x - L0.x, L1.y - L0.y, L1.z - L0.z, 0), d);
    UnitOf(Vector(A1.x - A0.x, A1.y - A0.y, A1.z - A0.z, 0), b);
    const Quaternion s = ShortestArc(d, b);  // coincident anchors: no turn
    pose.UpdateJoint(joint_);
    const IKTransform& J = pose.GetJoint(joint_)->global;
    IKTransform T2 = J;
    T2.translation = Vector(J.translation.x - L0.x, J.translation.y - L0.y, J.translation.z - L0.z, 1.0f);
    IKTransform T1;
    T1.rotation = s.multiply(E0.tilt.current);
    T1.translation = A0;
    const IKTransform W = IKTransform::Compose(IKTransform::Compose(model, T1), T2);
    SetTargetPosition(W.translation);
    SetTargetRotation(W.rotation);
}

void RootAdjust::UpdateEntry(RootAdjustEntry& e) {
    IKPoseBuffer& pose = Pose();
    const IKTransform& model = pose.GetModelTransform();
    const float dt = frameTime_;
    const Vector P = model.TransformPoint(Point(e.anchor));
    if (IsFadingOut()) {
        // The offset's own blend to 0 is left to run; the reference just keeps up with the anchor.
        e.reference = e.lookAhead = P;
        return;
    }
    // The tilt runs in back-to-back windows of kTiltWindow, each starting from the current tilt,
    // while the goal may change within a window.
    if (!(e.tilt.duration > e.tilt.elapsed)) {
        e.tilt.start = e.tilt.goal = e.tilt.current;
        e.tilt.duration = kTiltWindow;
        e.tilt.elapsed = 0.0f;
    }
    Vector D(0, 0, 0, 0);
    if (!(flags_ & kHoldHorizontal)) {
        D = Vector(P.x - e.reference.x, 0.0f, P.z - e.reference.z, 0.0f);
        // Less than 0.01 in a frame counts as standing: 0.006 in both x and z gives 0.000072. Such
        // drift does not add up, since the standing branch moves the reference to P horizontally.
        if (D.x * D.x + D.z * D.z < 0.0001f) D = Vector(0, 0, 0, 0);
    }
    if (e.tiltFactor > 0.0f) {
        Vector n(0, 0, 0, 0);
        for (const RootAdjustEntry::FootLink& link : e.feet)
            if (link.foot) {
                const Vector& g = link.foot->GetGroundNormal();
                n = Vector(n.x + g.x, n.y + g.y, n.z + g.z, 0.0f);
            }
        n = pose.GetInverseModelTransform().RotateVector(n);
        // Without z the arc turns about the model's z axis alone; the slope between the two
        // anchors is handled by the turn in PreSolve.
        if (entries_.size() > 1) n.z = 0.0f;
        Vector unit;
        // No normal to follow: no tilt.
        const Quaternion a = UnitOf(n, unit) ? ShortestArc(Vector(0, 1, 0, 0), unit) : kIdentity;
        e.tilt.goal = Quaternion::slerp(kIdentity, a, e.tiltFactor);
    }

    // The lowest usable foot; the first link on a tie.
    const RootAdjustEntry::FootLink* lowest = nullptr;
    for (const RootAdjustEntry::FootLink& link : e.feet)
        if (Usable(link.foot) && (!lowest || link.foot->GetReferencePoint().y < lowest->foot->GetReferencePoint().y))
            lowest = &link;
    Vector K(0, 0, 0, 0);
    // With no usable foot the tilt heads back to none, and a reference at P makes the wanted
    // offset 0.
    if (!lowest) {
        e.tilt.goal = kIdentity;
        e.reference = P;
    } else {
        pose.UpdateJoint(lowest->joint);
        const Vector J = pose.GetJoint(lowest->joint)->global.translation;
        // The height the tilt itself gives the foot's sideways distance, taken off again through
        // K. A foot at x 0.1 under a 10 degree turn about z rises 0.1 * sin 10 = 0.017, so K.y is
        // -0.017.
        const Vector k = Rotate(e.tilt.current, Vector(J.x, 0, 0, 0));
        K = Vector(-k.x, -k.y, -k.z, 0.0f);
    }

    const bool standing = D.x == 0.0f && D.y == 0.0f && D.z == 0.0f && D.w == 0.0f;
    if (standing) {
        if (lowest) e.reference = Vector(P.x, lowest->foot->GetReferencePoint().y + K.y, P.z, P.w);
        const float target = e.reference.y - P.y;
        const float step = dt * speed_;
        const float before = e.offset.goal;
        // One step toward target, never past it. From 0 to -0.12 with a step of 0.05 the goal goes
        // -0.05, -0.1, -0.12.
        float goal = before > target ? before - step : before + step;
        if ((before > target && goal < target) || (before <= target && goal > target)) goal = target;
        if (goal != before) {
            e.offset.goal = goal;
            if (!(e.offset.duration > e.offset.elapsed)) e.offset.current = goal;
        }
        // The goal is derived from the reference again at the end, so the limited height must be
        // written back or the offset would jump to target.
        e.reference.y = P.y + e.offset.goal;
        e.lookAhead = e.reference;
        e.descending = e.ascending = false;
    } else {
        Vector u;
        UnitOf(D, u);
        // The lead foot: the usable one farthest ahead along the movement; the second on a tie.
        const RootAdjustEntry::FootLink* lead = nullptr;
        float best = 0.0f;
        for (const RootAdjustEntry::FootLink& link : e.feet) {
            if (!Usable(link.foot)) continue;
            const Vector g = link.foot->GetReferencePoint();
            const float ahead = (g.x - P.x) * u.x + (g.z - P.z) * u.z;
            if (!lead || ahead >= best) {
                lead = &link;
                best = ahead;
            }
        }
        if (lead) {
            const Vector g = lead->foot->GetReferencePoint();
            const Vector& N = lead->foot->GetGroundNormal();
            const float t = std::fabs((g.x - P.x) * u.x + (g.y - P.y) * u.y + (g.z - P.z) * u.z);
            Vector Q(P.x + t * u.x, P.y + t * u.y, P.z + t * u.z, 1.0f);
            // Q dropped vertically onto the lead foot's ground plane; a wall gives its point's height.
            Q.y = N.y != 0.0f ? Q.y - (Dot(N, Q) - Dot(N, g)) / N.y + K.y : g.y + K.y;
            // While neither flag is set, a lead foot within leadThreshold or a height difference
            // within 0.001 keeps the reference level. Past both, a flag is set and Q keeps the
            // ground's height until the reference reaches it.
            if (!e.descending && !e.ascending) {
                if (t <= e.leadThreshold) {
                    Q.y = e.reference.y;
                } else {
                    const float h = e.reference.y - Q.y;
                    if (h > 0.001f) e.descending = true;
                    else if (h < -0.001f) e.ascending = true;
                    else Q.y = e.reference.y;
                }
            }
            e.lookAhead = Q;
            Vector v;
            if (UnitOf(Vector(Q.x - e.reference.x, Q.y - e.reference.y, Q.z - e.reference.z, 0), v)) {
                const float c = Dot(v, D);
                if (c != 0.0f) {
                    // r is the distance along v whose part along D is exactly D. For D (0.1, 0, 0)
                    // and Q ahead by (0.4, -0.3, 0), v is (0.8, -0.6, 0), c 0.08 and r 0.125, so
                    // the reference moves by (0.1, -0.075, 0).
                    const float r = Dot(D, D) / c;
                    const Vector X(e.reference.x + r * v.x, e.reference.y + r * v.y, e.reference.z + r * v.z, 1.0f);
                    // Q lies behind the movement: follow it horizontally but keep the height.
                    if (r < 0.0f) {
                        e.reference.x = X.x;
                        e.reference.z = X.z;
                    } else {
                        e.reference = X;
                        if (r > 1.0f) e.reference.y = Q.y;
                    }
                }
            }
            if (e.descending) {
                // Ends when the reference is within 0.001 of the ground or already below it, then
                // takes the ground's height exactly.
                if (Q.y >= e.reference.y - 0.001f) {
                    e.descending = false;
                    e.reference.y = Q.y;
                }
            } else if (e.ascending) {
                if (Q.y <= e.reference.y + 0.001f) {
                    e.ascending = false;
                    e.reference.y = Q.y;
                }
            }
        }
    }
    e.offset.goal = e.reference.y - P.y;
    if (!(e.offset.duration > e.offset.elapsed)) e.offset.current = e.offset.goal;
    // A zero step adds no time; it recomputes current for the new goal if a blend is running.
    Advance(e.offset, 0.0f);
}

void RootAdjust::ToRest(RootAdjustEntry& e) {
    Finish(e.offset, 0.0f);
    Finish(e.tilt, kIdentity);
}

void RootAdjust::Reset() {
    PoseConstraint::Reset();
    const IKTransform& model = Pose().GetModelTransform();
    for (RootAdjustEntry& e : entries_) {
        ToRest(e);
        e.reference = model.TransformPoint(Point(e.anchor));
    }
}

// Only marks the re-anchoring; the next Update takes the new reference from the model transform of
// that moment.
void RootAdjust::RequestResync() {
    IKConstraint::RequestResync();
    flags_ &= ~kHoldHorizontal;
    flags_ |= kReanchor;
    SetReuseGround(false);
    speed_ = initialSpeed_;
}

void RootAdjust::SetEnabled(bool on) {
    // The entries are rested only on the change from on to off, so this must be tested before the
    // base class changes the state.
    if (!on && IsEnabled())
        for (RootAdjustEntry& e : entries_) ToRest(e);
    PoseConstraint::SetEnabled(on);
}

// The blend time is not used. An enabled constraint, even in mid-fade, holds its current offset
// and tilt and goes on from there; a disabled one starts from zero. IsEnabled must therefore be
// read before SetEnabled.
void RootAdjust::FadeIn(float) {
    const bool enabled = IsEnabled();
    for (RootAdjustEntry& e : entries_) {
        Finish(e.offset, enabled ? e.offset.current : 0.0f);
        Finish(e.tilt, enabled ? e.tilt.current : kIdentity);
    }
    flags_ &= ~kFadingOut;
    SetEnabled(true);
}

void RootAdjust::FadeOut(float blendTime) {
    // A second call must not restart a running fade.
    if (!IsEnabled() || IsFadingOut()) return;
    for (RootAdjustEntry& e : entries_) {
        e.offset.start = e.offset.current;
        e.offset.goal = 0.0f;
        e.offset.duration = blendTime;
        e.offset.elapsed = 0.0f;
        e.tilt.start = e.tilt.current;
        e.tilt.goal = kIdentity;
        e.tilt.duration = blendTime;
        e.tilt.elapsed = 0.0f;
    }
    flags_ |= kFadingOut;
}

// The first entry speaks for the rest, as FadeOut gives them one duration.
float RootAdjust::GetRemainingBlendTime() const {
    return entries_.empty() ? 0.0f : entries_[0].offset.duration - entries_[0].offset.elapsed;
}

void RootAdjust::DrawDebug(std::int32_t level) {
    Util::Utility* draw = Util::Utility::Get();
    if (!draw) return;
    if (level > 0) {
        static const float kRed[4] = {1.0f, 0.0f, 0.0f, 1.0f};
        static const float kGreen[4] = {0.0f, 128.0f / 255.0f, 0.0f, 1.0f};
        for (const RootAdjustEntry& e : entries_) {
            // Red marks an entry that is following a step up or down.
            const float* colour = e.descending || e.ascending ? kRed : kGreen;
            draw->DrawSphere(e.reference, 0.01f, colour, false);
            draw->DrawArrow(e.reference, e.lookAhead, colour, 1.0f);
        }
    }
    IKConstraint::DrawDebug(level);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
