/*
 * Solves joints directly from constraint targets and writes the results to the layer's pose
 * buffer. Targets arrive in model space and are turned into rotations relative to the parent joint
 * before they are stored. Model transforms are derived from local ones, so the code calls
 * UpdateJoint before it reads global values that an earlier write may have changed. The limb and
 * twist solvers choose their constraint in Update, which therefore has to run before Solve. In the
 * one-joint and limb solvers, role_ gates the work done in Solve and in PostSolve.
 */
#include <Kiva/Engine/Fw/SceneObject/ik/IKAnalyticSolvers.h>

#include <Kiva/Engine/Fw/SceneObject/ik/IKConstraint.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKLayer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKVectorOps.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKPoseBuffer.h>
#include <Kiva/Engine/Fw/SceneObject/ik/IKReport.h>

#include <algorithm>
#include <cmath>

namespace Varn::Kiva::Engine::Fw::SceneObject::IK {

namespace M = ::Varn::Kiva::Engine::Math;
using namespace VectorOps;

namespace {

bool OutsideUnit(const M::Quaternion& q) {
    // Written as a negated range test so that a NaN, which fails both comparisons, counts as
    // outside.
    const auto out = [](float v) { return !(v >= -1.0f && v <= 1.0f); };
    return out(q.x) || out(q.y) || out(q.z) || out(q.w);
}


M::Vector Unit(const M::Vector& v) {
    M::Vector out;
    M::Vector(v.x, v.y, v.z, 0.0f).normalize3(out);
    return out;
}


float Length(const M::Vector& v) { return std::sqrt(Dot(v, v)); }

M::Quaternion Normalised4(const M::Quaternion& q) {
    const float l = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // The negated test also catches a NaN length, so neither zero nor NaN is ever divided by.
    if (!(l > 0.0f)) return M::Quaternion(0, 0, 0, 1);
    return M::Quaternion(q.x / l, q.y / l, q.z / l, q.w / l);
}

// A rotation with a non-number is not applied (the joint keeps its rotation); one out of
// range becomes the identity.
void SetChecked(IKPoseBuffer& pose, std::int32_t joint, const M::Quaternion& q) {
    if (HasNaN(q)) return;
    pose.SetJointRotation(joint, OutsideUnit(q) ? M::Quaternion(0, 0, 0, 1) : q);
}

// q turning joint's model-space direction from onto to, in the joint's own frame.
M::Quaternion ArcInJoint(const IKJoint& joint, const M::Vector& from, const M::Vector& to) {
    // The conjugate undoes the joint's model rotation, so joint.global must be current. The arc is
    // in the joint's own frame, which is why SolveLimb multiplies it on the right of the local
    // rotation.
    const M::Quaternion inv = joint.global.rotation.conjugate();
    return ShortestArc(Unit(Rotate(inv, from)), Unit(Rotate(inv, to)));
}

// The rotation that, below parent's model rotation, gives model rotation target.
M::Quaternion LocalUnder(IKPoseBuffer& pose, std::int32_t joint, const M::Quaternion& target) {
    const std::int32_t parent = pose.GetJoint(joint)->parent;
    if (parent < 0) return target;
    pose.UpdateJoint(parent);
    // Solves parent * local = target for local. The parent is refreshed first because a solver may
    // just have turned it.
    return Normalised4(pose.GetJoint(parent)->global.rotation.conjugate().multiply(target));
}

}  // namespace

// ---- Root solver ----

RootSolver::RootSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor)
    : IKSolver(layer, entry, anchor) {
    role_ = kIKRoleRootAfterMain;
}

void RootSolver::Solve() {
    IKSolver::Solve();
    // Only the first root-adjust constraint counts; if it is disabled, no later one is tried.
    IKConstraint* c = nullptr;
    for (IKConstraint* k : constraints_) {
        if (k->GetKind() == ISO::kIKRootAdjust) {
            c = k;
            break;
        }
    }
    if (!c || !c->IsEnabled() || !MoveRoot(*c)) return;
    // The constraints hear of the move only once the pose holds the new root.
    for (auto* walk = layer_->GetConstraints(ISO::kIKWalkAll); walk->IsValid(); walk->Next()) walk->Get()->OnRootMoved();
}

bool RootSolver::MoveRoot(IKConstraint& c) {
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    const std::int32_t j = c.GetJointIndex();
    IKJoint* joint = pose.GetJoint(j);
    if (!joint || !chain_) return false;
    pose.UpdateJoint(j);
    IKTransform model;
    model.scale = joint->global.scale;
    model.rotation = c.GetModelTargetRotation();
    const M::Vector p = c.GetModelTargetPosition();
    model.translation = M::Vector(p.x, p.y, p.z, 1.0f);
    const IKTransform local = chain_->ToLocal(j, model);
    const M::Vector& t = local.translation;
    if (HasNaN(local.rotation) || std::isnan(t.x) || std::isnan(t.y) || std::isnan(t.z)) {
        // Reported once per solver, since the flag is never cleared; a bad target on every frame
        // does not fill the log.
        if (!saidNaN_) IKReport("[RootSolver] the root target is not a number: the root stays");
        saidNaN_ = true;
        return false;
    }
    // Starting from the present local transform keeps the joint's scale. It also carries the old
    // rotation, so SetJointRotation has to come after SetJointLocal or the new rotation would be
    // overwritten.
    IKTransform moved = joint->local;
    moved.translation = M::Vector(t.x, t.y, t.z, 1.0f);
    pose.SetJointLocal(j, moved);
    pose.SetJointRotation(j, local.rotation);  // snaps components out of range
    return true;
}

// ---- One-joint solver ----

void OneJointIKSolver::Solve() {
    if (role_ > kIKRoleMain) SolveJoints();
}

void OneJointIKSolver::PostSolve() {
    if (role_ <= kIKRoleAfterMain) SolveJoints();
    IKSolver::PostSolve();
}

void OneJointIKSolver::SolveJoints() {
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    for (IKConstraint* c : constraints_) {
        if (!c->IsEnabled() || !c->AffectsRotation() || !pose.GetJoint(c->GetJointIndex())) continue;
        const std::int32_t j = c->GetJointIndex();
        const M::Quaternion target = c->GetModelTargetRotation();
        if (HasNaN(target)) continue;
        // Constraints are applied in list order and LocalUnder refreshes the parent, so a child
        // listed after its parent is solved against the parent's new rotation.
        pose.SetJointRotation(j, LocalUnder(pose, j, target));
    }
}

// ---- Two-joint solver ----

bool TwoJointIKSolver::LimbEnabled() const { return limb_ && limb_->IsEnabled() && upper_ >= 0; }

void TwoJointIKSolver::Update(const std::int32_t* ticks) {
    IKSolver::Update(ticks);
    limb_ = GetConstraint(0);
    // Cleared before the checks, so any early return leaves upper_ at -1 and LimbEnabled false.
    // The limb is found by going up two parents from the constraint's joint.
    upper_ = middle_ = effector_ = -1;
    if (!limb_ || !limb_->IsEnabled()) return;
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    const IKJoint* effector = pose.GetJoint(limb_->GetJointIndex());
    const IKJoint* middle = effector ? pose.GetJoint(effector->parent) : nullptr;
    if (!middle || middle->parent < 0) return;  // no limb: the solver stays idle
    effector_ = limb_->GetJointIndex();
    middle_ = effector->parent;
    upper_ = middle->parent;
    pose.UpdateJoint(upper_);
    pose.UpdateJoint(middle_);
    pose.UpdateJoint(effector_);
    const M::Vector& A = pose.GetJoint(upper_)->global.translation;
    const M::Vector& B = pose.GetJoint(middle_)->global.translation;
    const M::Vector& C = pose.GetJoint(effector_)->global.translation;
    // The normal of the plane the limb bends in, taken from the pose before solving. With A
    // (0,0,0), B (1,0,0) and C (1,1,0) it is (0,0,1). A straight limb gives zero, and SolveLimb
    // then aims the upper joint straight at the target.
    normal_ = Cross(Sub(B, A), Sub(C, B));
    // The effector's present place is the fallback target when the constraint does not affect
    // position or gives a NaN.
    target_ = C;
}

void TwoJointIKSolver::Solve() {
    if (role_ < kIKRoleBeforeMain || !LimbEnabled()) return;
    IKSolver::Solve();
    SolveLimb();
}

void TwoJointIKSolver::PostSolve() {
    if (!LimbEnabled()) return;
    if (role_ < kIKRoleMain) {
        IKSolver::Solve();
        SolveLimb();
    }
    IKSolver::PostSolve();
}

// Turns the upper joint so the middle one lands where both bone lengths fit, then turns the middle
// joint to point at the target, and last sets the effector's rotation. Each step relies on model
// transforms refreshed after the one before. A target out of reach leaves D along AT, which
// stretches the limb toward it.
void TwoJointIKSolver::SolveLimb() {
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    if (limb_->AffectsPosition()) {
        const M::Vector t = limb_->GetModelTargetPosition();
        if (!std::isnan(t.x) && !std::isnan(t.y) && !std::isnan(t.z)) target_ = M::Vector(t.x, t.y, t.z, 1.0f);
    }
    pose.UpdateJoint(upper_);
    pose.UpdateJoint(middle_);
    pose.UpdateJoint(effector_);
    const M::Vector A = pose.GetJoint(upper_)->global.translation;
    const M::Vector B = pose.GetJoint(middle_)->global.translation;
    const M::Vector C = pose.GetJoint(effector_)->global.translation;
    const M::Vector& T = target_;
    const M::Vector AT = Sub(T, A);
    const float a = Length(Sub(B, A)), b = Length(Sub(C, B)), d = Length(AT);
    M::Vector D = AT;
    if (d < 1e-6f) {
        D = Sub(B, A);  // the target at the upper joint: no direction to bend toward, keep it
    } else if (Dot(normal_, normal_) > 0.0f && a + b > d) {
        // Nearer than |a - b| the triangle cannot close: bend as far as it goes.
        const float dc = std::max(d, std::fabs(a - b));
        // Law of cosines: x is how far along the line to the target the middle joint lies, h how
        // far off it. For a = 3, b = 4, d = 5, x is 18 / 10 = 1.8 and h is sqrt(9 - 3.24) = 2.4.
        // The max keeps rounding from giving sqrt a negative number.
        const float x = (a * a + dc * dc - b * b) / (2.0f * dc);
        const float h = std::sqrt(std::max(0.0f, a * a - x * x));
        const M::Vector p = Unit(Cross(normal_, AT));
        // Keeps the middle joint on the side where it already is. With A, B, C at (0,0,0),
        // (1,0,0), (1,1,0) and the target at C, the dot product is -1, so side is -1 and D comes
        // out as (1,0,0), the bone's present direction.
        const float side = Dot(Cross(normal_, Sub(C, A)), Sub(B, A)) >= 0.0f ? 1.0f : -1.0f;
        const M::Vector u = Unit(AT);
        D = M::Vector(u.x * x + side * p.x * h, u.y * x + side * p.y * h, u.z * x + side * p.z * h, 0.0f);
    }
    IKJoint& upper = *pose.GetJoint(upper_);
    SetChecked(pose, upper_, upper.local.rotation.multiply(ArcInJoint(upper, Sub(B, A), D)));

    // Turning the upper joint carried both lower joints along, so their positions are read again
    // before the second arc is measured.
    pose.UpdateJoint(middle_);
    pose.UpdateJoint(effector_);
    IKJoint& middle = *pose.GetJoint(middle_);
    const M::Vector B2 = middle.global.translation;
    const M::Vector C2 = pose.GetJoint(effector_)->global.translation;
    SetChecked(pose, middle_, middle.local.rotation.multiply(ArcInJoint(middle, Sub(C2, B2), Sub(T, B2))));

    if (limb_->AffectsRotation()) {
        pose.UpdateJoint(middle_);
        // The effector's parent is the middle joint, whose new model rotation is divided out to
        // get a local one.
        SetChecked(pose, effector_, middle.global.rotation.conjugate().multiply(limb_->GetModelTargetRotation()));
    }
    if (anchor_) {
        pose.UpdateJoint(upper_);
        pose.UpdateJoint(effector_);
        const IKTransform& model = pose.GetModelTransform();
        const M::Vector& up = pose.GetJoint(upper_)->global.translation;
        const M::Vector& ef = pose.GetJoint(effector_)->global.translation;
        anchor_->SetTargetRotation(model.rotation.multiply(pose.GetJoint(upper_)->global.rotation));
        // Asks the anchor for the place where the upper joint would have to be for the effector to
        // touch the target. If the target is at x = 10, the effector stopped at 8 and the upper
        // joint is at 1, the anchor gets 3. Both values go through the model transform first, out
        // of model space.
        anchor_->SetTargetPosition(
            model.TransformPoint(M::Vector(T.x + up.x - ef.x, T.y + up.y - ef.y, T.z + up.z - ef.z, 1.0f)));
    }
}

// ---- Twist solver ----

TwistSolver::TwistSolver(IKLayer* layer, const IKDataSolver& entry, IKConstraint* anchor)
    : IKSolver(layer, entry, anchor), ratio_(float(entry.twistRatio) / 100.0f) {}

void TwistSolver::Update(const std::int32_t* ticks) {
    IKSolver::Update(ticks);
    // Reset each time, so that with no enabled constraint affecting rotation Solve changes no
    // joint on its own account.
    twist_ = nullptr;
    for (IKConstraint* c : constraints_) {
        if (c->IsEnabled() && c->AffectsRotation()) {
            twist_ = c;
            break;
        }
    }
}

void TwistSolver::Solve() {
    IKSolver::Solve();
    steps_ = 0;
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    if (!twist_ || !pose.GetJoint(twist_->GetJointIndex())) return;
    const std::int32_t j = twist_->GetJointIndex();
    static const float kClose = 0.999f;
    // Up to four steps each go halfway to the target, letting the joints above take their share
    // gradually; the full target is applied afterwards even when the loop stops early. For unit
    // quaternions the dot product is the cosine of half the angle between them, so 0.999 means
    // about 5 degrees apart.
    for (; steps_ < 4; ++steps_) {
        pose.UpdateJoint(j);
        const M::Quaternion qc = pose.GetJoint(j)->global.rotation;
        const M::Quaternion qt = twist_->GetModelTargetRotation();
        if (HasNaN(qt) || qc.x * qt.x + qc.y * qt.y + qc.z * qt.z + qc.w * qt.w > kClose) break;
        Distribute(j, M::Quaternion::slerp(qc, qt, 0.5f));
    }
    const M::Quaternion qt = twist_->GetModelTargetRotation();
    if (!HasNaN(qt)) Distribute(j, qt);
}

// Works up the chain first and writes this joint last, so its local rotation is computed under the
// parent's final one. The joint therefore reaches target whatever share the parents took.
void TwistSolver::Distribute(std::int32_t joint, const M::Quaternion& target) {
    IKPoseBuffer& pose = *layer_->GetPoseBuffer();
    const std::int32_t parent = pose.GetJoint(joint)->parent;
    // Only joints of the chain below its link 0 pass a share upward.
    const bool top = parent < 0 || !chain_ || chain_->LinkOf(joint) <= 0;
    if (!top) {
        pose.UpdateJoint(parent);
        const M::Quaternion pg = pose.GetJoint(parent)->global.rotation;
        const M::Quaternion la = pose.GetJoint(joint)->local.rotation;
        // The turn the parent would need, in its own frame, to bring the joint to target with the
        // joint's local rotation unchanged: it solves pg * r * la = target.
        const M::Quaternion r = pg.conjugate().multiply(target).multiply(la.conjugate());
        // The ratio is the part held back from the parent: 0 passes all of r upward, 1 passes
        // nothing, and a twistRatio of 25 passes about three quarters.
        const M::Quaternion share = M::Quaternion::slerp(r, M::Quaternion(0, 0, 0, 1), ratio_);
        M::Matrix44 m;
        m.makeRotationQuaternion(share);
        M::Vector e;
        m.toEuler(e);
        const M::Vector& axes = pose.GetJoint(parent)->preset.current;
        // Each Euler angle is scaled by the parent's preset for that axis, so a 0 there keeps the
        // parent from turning about it.
        const M::Quaternion turn = M::Quaternion::fromEuler(e.x * axes.x, e.y * axes.y, e.z * axes.z);
        if (!HasNaN(turn)) Distribute(parent, pg.multiply(turn));
    }
    const M::Quaternion local = LocalUnder(pose, joint, target);
    if (!HasNaN(local)) pose.SetJointRotation(joint, local);
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject::IK
