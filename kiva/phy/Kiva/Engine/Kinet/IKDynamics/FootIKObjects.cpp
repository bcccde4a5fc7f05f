/*
 * Runs two leg solvers as small state machines: the current state is a member function, and
 * Restart, Activate, Hold and Resume choose it. A placement step reads the pose, casts a ray to
 * set the target, solves hip and knee towards it and only then turns the ankle, so the order
 * inside a step matters. A fixation step stores the ankle's transform after an activation and then
 * keeps solving back to it. Both scale their writes by instanceWeight_, while weight_ fades only
 * the ankle turn of placement.
 */
#include <Kiva/Engine/Kinet/IKDynamics/FootIKObjects.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/KinetMath.h>
#include <Kiva/Engine/Kinet/Controller/JointObjectProxy.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

Matrix44 Identity() {
    Matrix44 m;
    m.setIdentity();
    return m;
}

// Drops w first, so that a point's w of 1 cannot enter the four-component normalise.
Vector Unit3(const Vector& v) { return Normalize4(Vector(v.x, v.y, v.z, 0.0f)); }
float Length3(const Vector& v) { return std::sqrt(Dot3(v, v)); }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// ProbeGround also passes joint -1 here and takes the result as the root frame.
Matrix44 WorldOf(Controller::IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointWorldMatrix(&m, joint);
    return m;
}

Matrix44 LocalOf(Controller::IJointObjectProxy* proxy, std::int32_t joint) {
    Matrix44 m;
    proxy->GetJointLocalMatrix(&m, joint);
    return m;
}

std::int32_t JointOf(Controller::IJointObjectProxy* proxy, const unsigned char* record, std::size_t at) {
    return proxy->FindJoint(IKRecord::Name(record, at));
}

// a applied first, then b (rotation rows only; row 3 (0, 0, 0, 1)).
Matrix44 Then(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    // The operands go in as b, a because the second one acts first. Swapped, the turn in AlignFoot
    // would act in the parent's frame instead of the ankle's own.
    MultiplyRotation(out, b, a);
    out.row[3] = Vector(0, 0, 0, 1);
    return out;
}

}  // namespace

// ---- Foot placement ----

FootPlacementIKObject::FootPlacementIKObject() { FootPlacementIKObject::Reset(); }

void FootPlacementIKObject::Reset() {
    alignFoot_ = 1;
    raised_ = alignContact_ = 0;
    rayStart_ = 0.5f;
    rayLength_ = 1.0f;
    lastTargetHeight_ = 0.0f;
    normal_ = Vector(0, 1, 0, 0);
    hinge_ = Vector(0, 0, 1, 0);
    upperLimits_ = lowerLimits_ = Vector();
    endOffset_ = Vector(0, 0, 0, 1);
    ankleOffset_ = probeOffset_ = Vector();
    target_ = ankleRef_ = kneePos_ = hipPos_ = Vector(0, 0, 0, 1);
    footUp_ = Vector(0, 1, 0, 0);
    angleScale_ = Vector(1, 1, 1, 0);
    savedAnkle_ = Identity();
    hit_ = IKRaycastHit();
    result_ = TwoJointResult();
    IKObject::Reset();
}

// Lengths are multiplied by lengthScale, so with a scale of 0.01 an offset of 12 is stored as
// 0.12; directions, limits and times are not. A joint that is not found does not fail the call:
// its negative index is dealt with when EnterRunning picks a state.
bool FootPlacementIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    raycast_ = setup.raycast;
    const unsigned char* r = setup.record;
    const float scale = setup.lengthScale;
    auto scaled = [&](std::size_t at, float w) {
        const Vector v = IKRecord::Vec3(r, at, w);
        return Vector(v.x * scale, v.y * scale, v.z * scale, w);
    };
    hip_ = JointOf(setup.joints, r, 12);
    knee_ = JointOf(setup.joints, r, 16);
    ankle_ = JointOf(setup.joints, r, 20);
    fourth_ = JointOf(setup.joints, r, 24);
    hinge_ = Unit3(IKRecord::Vec3(r, 28, 0.0f));
    endOffset_ = scaled(40, 1.0f);
    ankleOffset_ = scaled(52, 0.0f);
    probeOffset_ = scaled(64, 0.0f);
    footUp_ = Unit3(IKRecord::Vec3(r, 76, 0.0f));
    upperLimits_ = IKRecord::Vec3(r, 88, 0.0f);
    lowerLimits_ = IKRecord::Vec3(r, 100, 0.0f);
    rayStart_ = IKRecord::F32(r, 112) * scale;
    rayLength_ = IKRecord::F32(r, 120) * scale;
    SetBlendTime(IKRecord::F32(r, 124));
    stored_[0] = IKRecord::F32(r, 128);
    stored_[1] = IKRecord::F32(r, 132);
    heightStep_ = IKRecord::F32(r, 136) * scale;
    // The record supplies the per-axis scale only when byte 9 is nonzero; otherwise the present
    // value stays, which after Reset is (1, 1, 1) and leaves the angles as measured.
    if (r[9]) angleScale_ = IKRecord::Vec3(r, 148, 0.0f);
    Restart();
    return true;
}

bool FootPlacementIKObject::IsHolding() const {
    return state_ == StateFn(&FootPlacementIKObject::HoldWithAnkle) ||
           state_ == StateFn(&FootPlacementIKObject::HoldWithOffset);
}

bool FootPlacementIKObject::IsFirstStep() const { return state_ == StateFn(&FootPlacementIKObject::StepFirst); }

bool FootPlacementIKObject::IsWaiting() const { return state_ == StateFn(&FootPlacementIKObject::StepWaiting); }

void FootPlacementIKObject::EnterRunning() {
    if (hip_ < 0 || knee_ < 0)
        SetState(&FootPlacementIKObject::StepWaiting);
    else if (ankle_ >= 0)
        SetState(&FootPlacementIKObject::StepWithAnkle);
    else
        SetState(&FootPlacementIKObject::StepWithOffset);
}

// Each running state has its own held twin, so Resume returns to the same variant. In the
// first-step, waiting or idle state the call changes nothing.
void FootPlacementIKObject::Hold() {
    if (state_ == StateFn(&FootPlacementIKObject::StepWithAnkle))
        SetState(&FootPlacementIKObject::HoldWithAnkle);
    else if (state_ == StateFn(&FootPlacementIKObject::StepWithOffset))
        SetState(&FootPlacementIKObject::HoldWithOffset);
}

void FootPlacementIKObject::Resume() {
    if (state_ == StateFn(&FootPlacementIKObject::HoldWithAnkle))
        SetState(&FootPlacementIKObject::StepWithAnkle);
    else if (state_ == StateFn(&FootPlacementIKObject::HoldWithOffset))
        SetState(&FootPlacementIKObject::StepWithOffset);
}

void FootPlacementIKObject::Restart() {
    SetState(&FootPlacementIKObject::StepFirst);
    weight_ = 0.0f;
    IKObject::Restart();
}

void FootPlacementIKObject::Activate() {
    weight_ = 0.0f;
    // Read before EnterRunning, which replaces the state that this test looks at.
    const bool wasIdle = IsIdle();
    EnterRunning();
    // Only an object coming out of idle takes a new rest pose. Activating one that already runs
    // keeps the saved ankle and height, though its weight still starts again from 0.
    if (wasIdle && joints_ && hip_ >= 0 && knee_ >= 0) CaptureAnkle(false);
    IKObject::Activate();
}

// The ankle's local rotation as the alignment's rest, and the foot's height as the last target.
void FootPlacementIKObject::CaptureAnkle(bool clearTranslation) {
    if (ankle_ >= 0) {
        savedAnkle_ = LocalOf(joints_, ankle_);
        if (clearTranslation) savedAnkle_.row[3] = Vector(0, 0, 0, 1);
        lastTargetHeight_ = WorldOf(joints_, ankle_).row[3].y;
    } else {
        Vector end;
        WorldOf(joints_, knee_).transformPoint(end, endOffset_);
        lastTargetHeight_ = end.y;
    }
}

void FootPlacementIKObject::StepFirst(float dt) {
    EnterRunning();
    upperLimits_ = Vector(upperLimits_.x * kDegreesToRadians, upperLimits_.y * kDegreesToRadians,
                          upperLimits_.z * kDegreesToRadians, 0.0f);
    lowerLimits_ = Vector(lowerLimits_.x * kDegreesToRadians, lowerLimits_.y * kDegreesToRadians,
                          lowerLimits_.z * kDegreesToRadians, 0.0f);
    // Taken before the first solve, so the rest rotation and height come from the pose as this
    // object found it.
    if (hip_ >= 0 && knee_ >= 0) CaptureAnkle(true);
    MarkStarted();
    // EnterRunning has already replaced this state, so the same frame goes on in the waiting or
    // running state instead of returning here.
    Step(dt);
}

void FootPlacementIKObject::StepWaiting(float) {
    if (hip_ >= 0 && knee_ >= 0) EnterRunning();
}

// The ray starts rayStart_ above the ankle, against the root's down axis, and runs for rayLength_.
// With an upright root, an ankle at y 0.1, rayStart_ 0.5 and rayLength_ 1.0 it covers y 0.6 down
// to -0.4. ankleRef_ must already hold this frame's foot position from before the solve.
void FootPlacementIKObject::ProbeGround() {
    // Cleared up front, so the early return on a miss reports neither a lift nor a contact.
    raised_ = alignContact_ = 0;
    const Matrix44 root = WorldOf(joints_, -1);
    const Vector down = Unit3(Vector(-root.row[1].x, -root.row[1].y, -root.row[1].z, 0.0f));
    const Vector start(ankleRef_.x - rayStart_ * down.x, ankleRef_.y - rayStart_ * down.y,
                       ankleRef_.z - rayStart_ * down.z, 1.0f);
    CastGround(raycast_, hit_, 0, start, down, rayLength_);
    if (!hit_.hit) {
        target_ = ankleRef_;
        normal_ = Vector(0, 1, 0, 0);
        return;
    }
    const Vector& n = hit_.normal;
    // A change of at most 1e-5 in each component keeps the stored normal, so such tiny differences
    // never reach AlignFoot.
    if (std::fabs(n.x - normal_.x) > 1e-5f || std::fabs(n.y - normal_.y) > 1e-5f || std::fabs(n.z - normal_.z) > 1e-5f)
        normal_ = Vector(n.x, n.y, n.z, 0.0f);
    // Along a slope the contact lies further from the ankle than on flat ground.
    const auto contactPoint = [&](const Vector& offset) {
        const float length = Length3(offset);
        float distance = length;
        // An offset of length 0.1 on a slope with n.y 0.8 gives 0.1 / 0.8 = 0.125. With n.y 0.4
        // the quotient 0.25 is capped at twice the length, 0.2, so steep ground cannot push the
        // point far away. A normal that is level or points down keeps the plain length, which also
        // avoids dividing by zero.
        if (n.y > 1e-5f) distance = std::fmin(length / n.y, 2.0f * length);
        Vector d;
        root.transformDirection(d, Vector(offset.x, offset.y, offset.z, 0.0f));
        d = Unit3(d);
        return Vector(hit_.position.x + d.x * distance, hit_.position.y + d.y * distance,
                      hit_.position.z + d.z * distance, 1.0f);
    };
    const Vector anklePoint = contactPoint(ankleOffset_);
    const Vector probePoint = contactPoint(probeOffset_);
    // With the ankle at 0.20, a contact point at 0.25 becomes the target, while one at 0.15 leaves
    // the ankle as the target. Equal heights do not count as raised.
    if (anklePoint.y > ankleRef_.y) {
        raised_ = 1;
        target_ = anklePoint;
    } else {
        target_ = ankleRef_;
    }
    // Decided from the probe offset, apart from the lift: if that offset reaches higher than the
    // ankle offset, the foot can turn to the slope before it is raised.
    if (probePoint.y > ankleRef_.y) alignContact_ = 1;
}

// Expects the leg to be solved already, because the ground normal is brought into the ankle's
// present world frame and compared there with footUp_. The difference is scaled and then clamped
// per axis: an angle of 0.5 with scale 0.8 becomes 0.4, and an upper limit of 0.3 cuts it to 0.3.
void FootPlacementIKObject::AlignFoot(float dt) {
    const Matrix44 local = LocalOf(joints_, ankle_);
    if (alignContact_) {
        UpdateWeight(true, dt);
        const float w = weight_ * instanceWeight_;
        const Vector n = Normalize4(InFrame(WorldOf(joints_, ankle_), normal_));
        Vector a;
        DirectionAngleDelta(a, footUp_, n);
        a = Vector(Clamp(a.x * angleScale_.x, lowerLimits_.x, upperLimits_.x),
                   Clamp(a.y * angleScale_.y, lowerLimits_.y, upperLimits_.y),
                   Clamp(a.z * angleScale_.z, lowerLimits_.z, upperLimits_.z), 0.0f);
        Matrix44 turn;
        EulerRotationXYZ(turn, a.x, a.y, a.z);
        Matrix44 aligned = Then(turn, local);
        if (w < 1.0f) BlendRotation(aligned, local, aligned, w);
        joints_->SetJointTransform(ankle_, aligned, local.row[3]);
        // Stored after the blend, so it is the rotation really written. The fade below and
        // HoldWithAnkle both blend towards it.
        savedAnkle_ = aligned;
    } else {
        // Without contact the last aligned rotation fades out as the weight falls. Once the weight
        // is 0 nothing is written and the ankle keeps its local rotation.
        UpdateWeight(false, dt);
        const float w = weight_ * instanceWeight_;
        if (w > 0.0f) {
            Matrix44 faded;
            BlendRotation(faded, local, savedAnkle_, w);
            joints_->SetJointTransform(ankle_, faded, local.row[3]);
        }
    }
}

// Runs after the joints are written, so ankleRef_ then holds the solved ankle. Without an ankle
// joint it keeps the point computed before the solve.
void FootPlacementIKObject::StorePositions() {
    hipPos_ = WorldOf(joints_, hip_).row[3];
    kneePos_ = WorldOf(joints_, knee_).row[3];
    if (ankle_ >= 0) ankleRef_ = WorldOf(joints_, ankle_).row[3];
}

void FootPlacementIKObject::StepWithAnkle(float dt) {
    // Must be read before the solve moves the leg, since the ray and the height tests in
    // ProbeGround are measured from it.
    ankleRef_ = WorldOf(joints_, ankle_).row[3];
    ProbeGround();
    lastTargetHeight_ = target_.y;
    TwoJointSolveParams p;
    p.root = hip_, p.middle = knee_, p.end = ankle_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJoint(result_, p, joints_);
    if (alignFoot_) AlignFoot(dt);
    StorePositions();
}

void FootPlacementIKObject::StepWithOffset(float) {
    WorldOf(joints_, knee_).transformPoint(ankleRef_, endOffset_);
    // ProbeGround may copy this vector straight into target_, which is kept as a point with w 1.
    ankleRef_.w = 1.0f;
    ProbeGround();
    TwoJointOffsetSolveParams p;
    p.root = hip_, p.middle = knee_;
    p.endOffset = endOffset_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJointToOffset(result_, p, joints_);
    lastTargetHeight_ = target_.y;
    StorePositions();
}

// Held: the foot keeps its animated horizontal place at the last target height; no ray.
void FootPlacementIKObject::HoldWithAnkle(float) {
    const Vector animated = WorldOf(joints_, ankle_).row[3];
    // With a last height of 0.12, an ankle animated to (0.3, 0.4, 1.0) gets the target (0.3, 0.12,
    // 1.0).
    target_ = Vector(animated.x, lastTargetHeight_, animated.z, 1.0f);
    TwoJointSolveParams p;
    p.root = hip_, p.middle = knee_, p.end = ankle_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJoint(result_, p, joints_);
    // UpdateWeight is not called while held, so the alignment keeps the strength it had when Hold
    // took effect.
    const float w = weight_ * instanceWeight_;
    if (alignFoot_ && w > 0.0f) {
        const Matrix44 local = LocalOf(joints_, ankle_);
        Matrix44 aligned;
        BlendRotation(aligned, local, savedAnkle_, w);
        joints_->SetJointTransform(ankle_, aligned, local.row[3]);
    }
    StorePositions();
}

void FootPlacementIKObject::HoldWithOffset(float) {
    Vector animated;
    WorldOf(joints_, knee_).transformPoint(animated, endOffset_);
    target_ = Vector(animated.x, lastTargetHeight_, animated.z, 1.0f);
    TwoJointOffsetSolveParams p;
    p.root = hip_, p.middle = knee_;
    p.endOffset = endOffset_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJointToOffset(result_, p, joints_);
    StorePositions();
}

// ---- Foot fixation ----

FootFixationIKObject::FootFixationIKObject() { FootFixationIKObject::Reset(); }

void FootFixationIKObject::Reset() {
    hip_ = knee_ = ankle_ = -1;
    hinge_ = Vector(0, 0, 1, 0);
    fixedPosition_ = Vector(0, 0, 0, 1);
    fixedOrientation_ = Identity();
    result_ = TwoJointResult();
    IKObject::Reset();
}

bool FootFixationIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    const unsigned char* r = setup.record;
    hip_ = JointOf(setup.joints, r, 12);
    knee_ = JointOf(setup.joints, r, 16);
    ankle_ = JointOf(setup.joints, r, 20);
    hinge_ = Unit3(IKRecord::Vec3(r, 24, 0.0f));
    Restart();
    return true;
}

bool FootFixationIKObject::IsWaiting() const { return state_ == StateFn(&FootFixationIKObject::StepWaiting); }
bool FootFixationIKObject::IsFixed() const { return state_ == StateFn(&FootFixationIKObject::StepFixed); }

void FootFixationIKObject::Hold() {
    if (JointsValid()) SetState(&FootFixationIKObject::StepFixed);
}

void FootFixationIKObject::Restart() {
    SetState(&FootFixationIKObject::StepWaiting);
    weight_ = 0.0f;
    IKObject::Restart();
}

// With all joints present this leads to StepCapture even if the leg is already fixed, so the next
// step takes a new position and orientation.
void FootFixationIKObject::Activate() {
    if (JointsValid())
        SetState(&FootFixationIKObject::StepCapture);
    else
        SetState(&FootFixationIKObject::StepWaiting);
    weight_ = 0.0f;
    IKObject::Activate();
}

void FootFixationIKObject::StepWaiting(float) {
    // Nothing is written in this step; the capture happens in the next one, from the pose found
    // then.
    if (JointsValid()) SetState(&FootFixationIKObject::StepCapture);
}

void FootFixationIKObject::StepCapture(float dt) {
    const Matrix44 world = WorldOf(joints_, ankle_);
    fixedPosition_ = world.row[3];
    fixedPosition_.w = 1.0f;
    fixedOrientation_ = world;
    // Leaves a pure rotation. The position is kept apart in fixedPosition_, and a leftover w or
    // translation has no place in the rotation products of StepFixed.
    for (int i = 0; i < 3; ++i) fixedOrientation_.row[i].w = 0.0f;
    fixedOrientation_.row[3] = Vector(0, 0, 0, 1);
    SetState(&FootFixationIKObject::StepFixed);
    MarkStarted();
    StepFixed(dt);
}

void FootFixationIKObject::StepFixed(float) {
    TwoJointSolveParams p;
    p.root = hip_, p.middle = knee_, p.end = ankle_;
    p.target = fixedPosition_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJoint(result_, p, joints_);
    // Without a solution the ankle's rotation is left alone too.
    if (!result_.solved) return;
    // The local rotation that gives the ankle the fixed world orientation under its parent now.
    Matrix44 parentInverse;
    // Read after the solve, which moves the ankle's parent; the earlier matrix would give a local
    // rotation for the old knee pose.
    Matrix44 parent = WorldOf(joints_, joints_->GetParentJoint(ankle_));
    for (int i = 0; i < 3; ++i) parent.row[i].w = 0.0f;
    parent.row[3] = Vector(0, 0, 0, 1);
    parent.inverseAffine(parentInverse);
    const Matrix44 local = LocalOf(joints_, ankle_);
    // If the fixed orientation is 50 degrees about some axis and the parent now stands at 30
    // degrees about the same axis, the ankle gets the remaining 20 degrees.
    Matrix44 fixed = Then(fixedOrientation_, parentInverse);
    if (instanceWeight_ != 1.0f) BlendRotation(fixed, local, fixed, instanceWeight_);
    joints_->SetJointTransform(ankle_, fixed, local.row[3]);
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
