/*
 * Turns one joint about its hinge so that a contact point, given by an offset or by a second
 * joint, is brought towards the ground found by two rays. A running step goes through Run: Probe
 * fills the ground points and contactFound_, the solver writes the joint, and its rotation is kept
 * in saved_ for fading out once contact is lost. Initialize leaves the object in StepFirst, which
 * has to run before the first solve because it converts the record's angles to radians.
 */
#include <Kiva/Engine/Kinet/IKDynamics/JointPlacementIKObject.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>
#include <Kiva/Engine/Kinet/IKDynamics/detail/IKJointAccess.h>
#include <Kiva/Engine/Kinet/RigidDynamics/collision/detail/RayTests.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

using namespace Detail;

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

JointPlacementResult& Place(JointPlacementResult& result, const JointPlacementSolveParams& p, const Vector& contact,
                            Controller::IJointObjectProxy* proxy) {
    // Cleared before the early return because Run reads it to tell a failed solve; on a miss the
    // joint is not written.
    result.solved = 0;
    const Matrix44 parent = WorldOf(proxy, proxy->GetParentJoint(p.joint));
    const Matrix44 world = WorldOf(proxy, p.joint);
    const Matrix44 local = LocalOf(proxy, p.joint);
    const Vector j = world.row[3];
    const Vector bone = Sub3(j, parent.row[3]);
    // Turning the joint keeps the contact at distance r from it, so the target is a point of the
    // ground line at that same distance. With the joint 0.3 above a level line and r 0.5, such a
    // point lies 0.4 along from the spot below the joint; with r 0.2 the line misses the sphere.
    const float r = Length3(Sub3(contact, j));
    Vector direction;
    // A cross product with the Y axis has no height component, so this choice searches level from
    // ground1 whatever the slope.
    if (p.acrossHinge)
        direction = Unit3(Cross3(Through(world, p.hinge), Vector(0, 1, 0, 0)));
    else
        direction = Unit3(Sub3(p.ground1, p.ground2));
    const float distance = RigidDynamics::Detail::RaySphereDistance(p.ground1, direction, j, r);
    if (distance == -1.0f) return result;
    const Vector reached = Add3(p.ground1, Scale3(direction, distance), 1.0f);
    const Vector a = Unit3(bone), b = Unit3(Sub3(reached, j));
    const Vector x = Cross3(a, b);
    // The length is never negative, so atan2 gives only 0 to pi; the sign comes from comparing the
    // turning axis, taken into the parent's frame, with the hinge.
    float angle = std::atan2(Length3(x), Dot3(a, b));
    if (Dot3(Unit3(InFrame(parent, x)), p.hinge) < 0.0f) angle = -angle;
    // The lower limit is applied last and wins if the two cross. With limits of 45 and -10
    // degrees, a turn of 60 becomes 45 and one of -30 becomes -10.
    angle = std::fmin(angle, p.upper);
    angle = std::fmax(angle, p.lower);
    Matrix44 euler, hinge;
    EulerRotationXYZ(euler, p.orientationOffset.x, p.orientationOffset.y, p.orientationOffset.z);
    RotationAboutAxis(hinge, Unit3(p.hinge), angle);
    // Built from the orientation offset and the hinge turn alone; the joint's present rotation
    // enters only through the blend below.
    Matrix44 rotation = Then(euler, hinge);
    if (p.weight != 1.0f) BlendRotation(rotation, local, rotation, p.weight);
    proxy->SetJointTransform(p.joint, rotation, local.row[3]);
    result.solved = 1;
    result.joint = WorldOf(proxy, p.joint).row[3];
    result.contact = reached;
    result.rotation = RotationOnly(rotation);
    return result;
}

}  // namespace

JointPlacementResult& JointPlacementSolve(JointPlacementResult& result, const JointPlacementSolveParams& p,
                                          Controller::IJointObjectProxy* proxy) {
    return Place(result, p, p.contact, proxy);
}

JointPlacementResult& JointPlacementSolveToJoint(JointPlacementResult& result, const JointPlacementSolveParams& p,
                                                 Controller::IJointObjectProxy* proxy) {
    // The contact joint's world position is read at the time of the solve and used in place of
    // p.contact.
    return Place(result, p, WorldOf(proxy, p.contactJoint).row[3], proxy);
}

JointPlacementIKObject::JointPlacementIKObject() { JointPlacementIKObject::Reset(); }

// Leaves state_ alone, so an object that was only constructed has no state and Step does nothing.
// The base Reset clears started_, which sends the next Restart through StepFirst again.
void JointPlacementIKObject::Reset() {
    acrossHinge_ = 0;
    joint_ = contactJoint_ = -1;
    rayStart_ = rayLength_ = 0.0f;
    upper_ = 180.0f;
    lower_ = 0.0f;
    normalBlend_ = 1.0f;
    stored_ = 0.1f;
    normal_ = previousNormal_ = Vector(0, 1, 0, 0);
    contactOffset_ = Vector(0, 0, 0, 1);
    raiseOffset_ = probeOffset_ = Vector();
    hinge_ = Vector(0, 0, 1, 0);
    ground_[0] = ground_[1] = Vector(0, 0, 0, 1);
    orientationOffset_ = Vector();
    contact_ = Vector(0, 0, 0, 1);
    saved_ = IdentityMatrix();
    contactFound_ = 0;
    hits_[0] = hits_[1] = IKRaycastHit();
    result_ = JointPlacementResult();
    IKObject::Reset();
}

bool JointPlacementIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    raycast_ = setup.raycast;
    const unsigned char* r = setup.record;
    const float scale = setup.lengthScale;
    contactJoint_ = JointOf(setup.joints, r, 12);
    joint_ = JointOf(setup.joints, r, 16);
    hinge_ = Unit3(IKRecord::Vec3(r, 20, 0.0f));
    contactOffset_ = IKRecord::Vec3(r, 32, 1.0f);
    raiseOffset_ = Scale3(IKRecord::Vec3(r, 44, 0.0f), scale);
    probeOffset_ = Scale3(IKRecord::Vec3(r, 56, 0.0f), scale);
    // This offset and the two limits below are kept in degrees as read, until StepFirst converts
    // them.
    orientationOffset_ = IKRecord::Vec3(r, 68, 0.0f);
    rayStart_ = IKRecord::F32(r, 80) * scale;
    rayLength_ = IKRecord::F32(r, 88) * scale;
    upper_ = IKRecord::F32(r, 92);
    lower_ = IKRecord::F32(r, 96);
    SetBlendTime(IKRecord::F32(r, 100));
    stored_ = IKRecord::F32(r, 104);
    acrossHinge_ = r[108];
    // BeginInitialize has cleared started_, so this stays in StepFirst instead of going on to
    // Activate.
    Restart();
    return true;
}

bool JointPlacementIKObject::IsWaiting() const { return state_ == StateFn(&JointPlacementIKObject::StepWaiting); }
bool JointPlacementIKObject::IsFirstStep() const { return state_ == StateFn(&JointPlacementIKObject::StepFirst); }
bool JointPlacementIKObject::IsRunning() const {
    return state_ == StateFn(&JointPlacementIKObject::StepOffset) ||
           state_ == StateFn(&JointPlacementIKObject::StepToJoint);
}

// The missing joint is tested first because Run can do nothing without it; a contact joint then
// takes precedence over the offset.
void JointPlacementIKObject::EnterRunning() {
    if (joint_ < 0)
        SetState(&JointPlacementIKObject::StepWaiting);
    else if (contactJoint_ >= 0)
        SetState(&JointPlacementIKObject::StepToJoint);
    else
        SetState(&JointPlacementIKObject::StepOffset);
}

void JointPlacementIKObject::Restart() {
    weight_ = 0.0f;
    SetState(&JointPlacementIKObject::StepFirst);
    IKObject::Restart();
}

// On an object that has not started, the base call goes on to Restart, which puts StepFirst in
// place of the state chosen here, so the angle conversion is not skipped.
void JointPlacementIKObject::Activate() {
    weight_ = 0.0f;
    EnterRunning();
    IKObject::Activate();
}

void JointPlacementIKObject::StepFirst(float dt) {
    weight_ = 0.0f;
    EnterRunning();
    // Must happen once per Initialize: 180 degrees becomes 3.14, and a second pass would make it
    // 0.055. MarkStarted below guards this, since a later Restart then moves on to the running
    // state.
    upper_ *= kDegreesToRadians;
    lower_ *= kDegreesToRadians;
    orientationOffset_ = Vector(orientationOffset_.x * kDegreesToRadians, orientationOffset_.y * kDegreesToRadians,
                                orientationOffset_.z * kDegreesToRadians, 1.0f);
    hinge_.w = 1.0f;
    MarkStarted();
    // EnterRunning has already replaced the state, so this runs the chosen state with the same dt
    // rather than calling StepFirst again.
    Step(dt);
}

void JointPlacementIKObject::StepWaiting(float) {
    if (joint_ >= 0) EnterRunning();
}

void JointPlacementIKObject::StepOffset(float dt) { Run(dt, false); }
void JointPlacementIKObject::StepToJoint(float dt) { Run(dt, true); }

void JointPlacementIKObject::Probe() {
    contactFound_ = 0;
    const Matrix44 root = WorldOf(joints_, -1);
    const Vector down = Unit3(Scale3(root.row[1], -1.0f));
    const Matrix44 world = WorldOf(joints_, joint_);
    world.transformPoint(contact_, contactOffset_);
    contact_.w = 1.0f;
    // Both rays start rayStart_ above their point, against the down direction, and rayLength_
    // counts from there: 0.3 and 0.5 reach 0.2 below the point.
    const Vector start1 = Add3(world.row[3], Scale3(down, -rayStart_), 1.0f);
    const Vector start2 = Add3(contact_, Scale3(down, -rayStart_), 1.0f);
    CastGround(raycast_, hits_[0], 0, start1, down, rayLength_);
    CastGround(raycast_, hits_[1], 1, start2, down, rayLength_);
    // One hit is not enough, as both ground points are built from the hits. A normalBlend_ of 1
    // makes the return to straight up immediate.
    if (!hits_[0].hit || !hits_[1].hit) {
        normal_ = Vector(0, 1, 0, 0);
        normalBlend_ = 1.0f;
        return;
    }
    const Vector& n = hits_[1].normal;
    // The tolerance keeps tiny differences from restarting the blend. A change in mid-blend starts
    // from the previous target, not from the value reached so far.
    if (std::fabs(n.x - normal_.x) > 1e-5f || std::fabs(n.y - normal_.y) > 1e-5f || std::fabs(n.z - normal_.z) > 1e-5f) {
        previousNormal_ = normal_;
        normal_ = Vector(n.x, n.y, n.z, 0.0f);
        normalBlend_ = 0.0f;
    }
    const Vector raise = Scale3(Unit3(Through(root, raiseOffset_)), AlongSlope(Length3(raiseOffset_), n.y));
    ground_[0] = Add3(hits_[0].position, raise, 1.0f);
    ground_[1] = Add3(hits_[1].position, raise, 1.0f);
    const Vector probe =
        Add3(ground_[1], Scale3(Unit3(Through(root, probeOffset_)), AlongSlope(Length3(probeOffset_), n.y)), 1.0f);
    // Contact needs the ground point, moved by both offsets, to be higher than the contact: at
    // 0.07 it accepts a contact at 0.05 and rejects one at 0.10.
    contactFound_ = probe.y > contact_.y ? 1 : 0;
}

void JointPlacementIKObject::Run(float dt, bool toJoint) {
    if (joint_ < 0) return;
    Probe();
    if (contactFound_) {
        const float rate = (blendRate_ == 0.0f || blendRate_ >= 100000.0f) ? 1.0f : blendRate_ * dt;
        normalBlend_ = std::fmin(normalBlend_ + timeScale_ * rate, 1.0f);
        const Vector blended = Add3(previousNormal_, Scale3(Sub3(normal_, previousNormal_), normalBlend_), 0.0f);
        UpdateWeight(true, dt);
        JointPlacementSolveParams p;
        p.acrossHinge = acrossHinge_;
        p.joint = joint_;
        p.contactJoint = contactJoint_;
        p.lower = lower_, p.upper = upper_;
        p.weight = instanceWeight_ * weight_;
        p.contact = contact_;
        p.ground1 = ground_[0], p.ground2 = ground_[1];
        p.hinge = hinge_;
        p.normal = blended;
        p.orientationOffset = orientationOffset_;
        if (toJoint)
            JointPlacementSolveToJoint(result_, p, joints_);
        else
            JointPlacementSolve(result_, p, joints_);
        if (result_.solved) {
            // This is the rotation as written, weight included, so a later fade-out starts from
            // the pose last shown.
            saved_ = result_.rotation;
            return;
        }
        // Takes back the rise made before the solve; the call after the block then lowers the
        // weight as for lost contact. From 0.5 with steps of 0.2 it goes 0.7, 0.5, 0.3.
        UpdateWeight(false, dt);
    }
    UpdateWeight(false, dt);
    // At weight 0 the joint is not written, so its current pose stands.
    if (weight_ == 0.0f) return;
    const Matrix44 local = LocalOf(joints_, joint_);
    Matrix44 rotation;
    BlendRotation(rotation, RotationOnly(local), saved_, weight_);
    joints_->SetJointTransform(joint_, rotation, local.row[3]);
}

// Draws the last solve, which stays in result_ while no contact is found because no new solve
// replaces it.
void JointPlacementIKObject::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !result_.solved) return;
    float frame[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Vector& j = result_.joint;
    const Vector& c = result_.contact;
    const float jp[3] = {j.x, j.y, j.z}, cp[3] = {c.x, c.y, c.z};
    renderer->SetColor(1, 1, 1, 1);
    // Drawn while frame is still the identity, so the points stay in world space; the box and
    // sphere below then overwrite its translation.
    renderer->DrawLine(frame, jp, cp);
    const float half[3] = {0.01f, 0.01f, 0.01f};
    frame[12] = j.x, frame[13] = j.y, frame[14] = j.z;
    renderer->SetColor(1, 0, 0, 1);
    renderer->DrawBox(frame, half);
    frame[12] = c.x, frame[13] = c.y, frame[14] = c.z;
    renderer->SetColor(0, 0, 1, 1);
    renderer->DrawSphere(frame, 0.02f);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int i = 0; i < 3; ++i) {
        const Vector& axis = result_.rotation.row[i];
        const float to[3] = {j.x + axis.x, j.y + axis.y, j.z + axis.z};
        renderer->SetColor(colours[i][0], colours[i][1], colours[i][2], 1);
        renderer->DrawWorldLine(jp, to);
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
