/*
 * Runs two kinds of IK object as small state machines: the current phase is the step function held
 * in state_, and the query methods compare against it. A two-joint object waits until root and
 * middle are known, then solves on each running step and feeds the end it reached back into
 * target_. A fixation object goes from waiting through a capture of the fixed joint's world pose
 * to a step that works from that saved pose. Initialize has to come first, because it looks up the
 * joint indices the steps test.
 */
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointIKObjects.h>

#include <Kiva/Engine/Kinet/IKDynamics/detail/IKJointAccess.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

using namespace Detail;

// ---- Two-joint ----

TwoJointIKObject::TwoJointIKObject() { TwoJointIKObject::Reset(); }

void TwoJointIKObject::Reset() {
    root_ = middle_ = end_ = -1;
    hinge_ = Vector(0, 0, 1, 0);
    endOffset_ = Vector(0, 0, 0, 1);
    lastRoot_ = lastMiddle_ = Vector(0, 0, 0, 1);
    target_ = Vector(0, 0, 0, 1);
    result_ = TwoJointResult();
    IKObject::Reset();
}

bool TwoJointIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    const unsigned char* r = setup.record;
    root_ = JointOf(setup.joints, r, 12);
    middle_ = JointOf(setup.joints, r, 16);
    end_ = JointOf(setup.joints, r, 20);
    hinge_ = Unit3(IKRecord::Vec3(r, 24, 0.0f));
    // The scale changes the offset's length but not w, which is set to 1 because StepWithOffset
    // transforms it as a point and needs the middle joint's translation.
    endOffset_ = Scale3(IKRecord::Vec3(r, 36, 0.0f), setup.lengthScale, 1.0f);
    Restart();
    return true;
}

bool TwoJointIKObject::IsWaiting() const { return state_ == StateFn(&TwoJointIKObject::StepWaiting); }
bool TwoJointIKObject::IsRunning() const {
    return state_ == StateFn(&TwoJointIKObject::StepWithEnd) || state_ == StateFn(&TwoJointIKObject::StepWithOffset);
}

void TwoJointIKObject::SelectRunning() {
    // A missing end joint is no error: root 3, middle 4 and end -1 select the offset form. A
    // missing root or middle leads back to waiting.
    if (!JointsValid())
        SetState(&TwoJointIKObject::StepWaiting);
    else if (end_ >= 0)
        SetState(&TwoJointIKObject::StepWithEnd);
    else
        SetState(&TwoJointIKObject::StepWithOffset);
}

void TwoJointIKObject::Hold() { SelectRunning(); }

void TwoJointIKObject::Restart() {
    SetState(&TwoJointIKObject::StepWaiting);
    weight_ = 0.0f;
    IKObject::Restart();
}

void TwoJointIKObject::Activate() {
    weight_ = 0.0f;
    IKObject::Activate();
}

void TwoJointIKObject::StepWaiting(float) {
    // Switches the state without solving, so this call writes no joint.
    if (JointsValid()) SelectRunning();
}

void TwoJointIKObject::StepWithEnd(float) {
    TwoJointSolveParams p;
    p.root = root_, p.middle = middle_, p.end = end_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJoint(result_, p, joints_);
    lastRoot_ = result_.root;
    lastMiddle_ = result_.middle;
    // Unless the host sets a target again, the next step aims at the point reached now. With two
    // bones of length 1, weight 1 and a target 3 away, the end stops at 2 and target_ is pulled in
    // to that point.
    target_ = Vector(result_.end.x, result_.end.y, result_.end.z, 1.0f);
}

void TwoJointIKObject::StepWithOffset(float) {
    TwoJointOffsetSolveParams p;
    p.root = root_, p.middle = middle_;
    p.endOffset = endOffset_;
    p.target = target_;
    p.hinge = hinge_;
    p.weight = instanceWeight_;
    SolveTwoJointToOffset(result_, p, joints_);
    lastRoot_ = result_.root;
    lastMiddle_ = result_.middle;
    // The result's end is zero in this form: the end reached is the offset carried by the middle joint.
    Vector end;
    // Has to follow the solve, so that the middle joint's matrix includes the turns just written.
    WorldOf(joints_, middle_).transformPoint(end, endOffset_);
    target_ = Vector(end.x, end.y, end.z, 1.0f);
}

// ---- Joint fixation ----

JointFixationIKObject::JointFixationIKObject() { JointFixationIKObject::Reset(); }

void JointFixationIKObject::Reset() {
    keepPosition_ = 0;
    aimed_ = fixed_ = -1;
    saved_ = IdentityMatrix();
    IKObject::Reset();
}

bool JointFixationIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    const unsigned char* r = setup.record;
    aimed_ = JointOf(setup.joints, r, 12);
    fixed_ = JointOf(setup.joints, r, 16);
    keepPosition_ = IKRecord::U32(r, 20) ? 1 : 0;
    Restart();
    return true;
}

bool JointFixationIKObject::IsWaiting() const { return state_ == StateFn(&JointFixationIKObject::StepWaiting); }
bool JointFixationIKObject::IsCapturing() const { return state_ == StateFn(&JointFixationIKObject::StepCapture); }
bool JointFixationIKObject::IsFixed() const { return state_ == StateFn(&JointFixationIKObject::StepFixed); }

void JointFixationIKObject::Restart() {
    SetState(&JointFixationIKObject::StepWaiting);
    weight_ = 0.0f;
    IKObject::Restart();
}

void JointFixationIKObject::Activate() {
    // Skips the waiting step, so a new activation records the pose afresh; StepCapture goes back
    // to waiting if a joint is missing.
    SetState(&JointFixationIKObject::StepCapture);
    weight_ = 0.0f;
    IKObject::Activate();
}

void JointFixationIKObject::StepWaiting(float) {
    if (JointsValid()) SetState(&JointFixationIKObject::StepCapture);
}

void JointFixationIKObject::StepCapture(float dt) {
    if (!JointsValid()) {
        SetState(&JointFixationIKObject::StepWaiting);
        return;
    }
    saved_ = WorldOf(joints_, fixed_);
    SetState(&JointFixationIKObject::StepFixed);
    MarkStarted();
    // Runs in the capturing step too, without a step's gap. The fixed joint still stands at its
    // saved place here, so the two aim directions coincide.
    StepFixed(dt);
}

void JointFixationIKObject::StepFixed(float) {
    if (!JointsValid()) return;
    const Matrix44 a = WorldOf(joints_, aimed_);
    const Matrix44 b = WorldOf(joints_, fixed_);
    const Matrix44 parent = WorldOf(joints_, joints_->GetParentJoint(aimed_));
    const Matrix44 local = LocalOf(joints_, aimed_);
    // Both directions start at the aimed joint and are unit vectors in its parent's frame, so the
    // distance to the saved position plays no part.
    const Vector d0 = Unit3(InFrame(parent, Sub3(b.row[3], a.row[3])));
    const Vector d1 = Unit3(InFrame(parent, Sub3(saved_.row[3], a.row[3])));
    Matrix44 turn;
    RotationBetween(turn, d0, d1);
    joints_->SetJointTransform(aimed_, Then(turn, RotationOnly(local)), local.row[3]);
    // Read after the aimed joint is written: the saved world pose must be made local to the parent
    // as it stands now, or the turn would be added to the fixed joint's orientation.
    const Matrix44 fixedParent = WorldOf(joints_, joints_->GetParentJoint(fixed_));
    Matrix44 inverse, t;
    fixedParent.inverseAffine(inverse);
    inverse.multiply(t, saved_);
    // Without the flag the joint keeps its own local translation, and so its bone length, even if
    // that leaves it away from the saved position.
    const Vector translation = keepPosition_ ? t.row[3] : LocalOf(joints_, fixed_).row[3];
    joints_->SetJointTransform(fixed_, RotationOnly(t), translation);
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
