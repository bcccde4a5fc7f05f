/*
 * Turns an aimed joint toward a target by azimuth and elevation, while a chain of joints follows
 * through weighted poses. Initialize reads the record, and a state function then drives each step.
 * The first step converts degrees to radians, waiting lasts until there is an aimed joint, running
 * measures the target, moves the current angles and poses the chain, and holding reapplies the
 * last chain offsets. PostStep narrows the current angles by the fills that running left behind
 * and turns the aimed joint, so it depends on the results of the step before it.
 */
#include <Kiva/Engine/Kinet/IKDynamics/ConstraintDirectionIKObject.h>

#include <cmath>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>
#include <Kiva/Engine/Kinet/IKDynamics/detail/IKJointAccess.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

using namespace Detail;

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// Where each pose sits in a chain joint record, in DirectionChainJoint's order.
constexpr std::size_t kPoseAt[DirectionChainJoint::kPoseCount] = {52, 64, 76, 16, 28, 40, 88, 100};

// offset / span, within [0, 1]; 0 for a span of 1e-5 or less, which would divide zero by zero.
float Fill(float offset, float span) {
    // On the minus side offset and span are both negative, so the ratio is still positive: -0.2
    // over -0.4 gives 0.5.
    if (std::fabs(span) <= 1e-5f) return 0.0f;
    return Clamp(offset / span, 0.0f, 1.0f);
}

}  // namespace

// Builds a frame from the forward joint (f ahead, s sideways, u up) and splits the direction to
// the target into its parts along it. Azimuth is the angle within the f-s plane, elevation the
// angle out of it. Both are negated, so a target with equal parts along f and s and none along u
// gives azimuth -45 degrees and elevation 0.
DirectionAngles& ComputeDirectionAngles(DirectionAngles& result, std::int32_t aimed, std::int32_t forward,
                                        const Vector& target, const Vector& originOffset, std::int32_t axis,
                                        Controller::IJointObjectProxy* proxy) {
    const Matrix44 b = WorldOf(proxy, forward);
    // Axis 1 or 2 picks that row of the joint's matrix, and any other value picks row 0. DebugDraw
    // repeats this choice and must stay in step with it.
    const Vector f = Unit3(b.row[axis == 1 ? 1 : (axis == 2 ? 2 : 0)]);
    // The helper must not be nearly parallel to f, or the cross product would shrink toward zero
    // and s would have no reliable direction. Above 0.999, within about 2.6 degrees of vertical, z
    // replaces y.
    const Vector h = std::fabs(f.y) > 0.999f ? Vector(0, 0, 1, 0) : Vector(0, 1, 0, 0);
    const Vector s = Unit3(Cross3(f, h));
    const Vector u = Unit3(Cross3(s, f));
    // The offset is carried through the parent's matrix, so the forward joint's own rotation
    // doesn't swing the origin around.
    const Matrix44 parent = WorldOf(proxy, proxy->GetParentJoint(forward));
    const Vector origin = Add3(b.row[3], Through(parent, originOffset), 1.0f);
    const Vector d = Sub3(target, origin);
    const float fd = Dot3(f, d), sd = Dot3(s, d), ud = Dot3(u, d);
    result.azimuth = WrapAngle(-std::atan2(sd, fd));
    result.elevation = WrapAngle(-std::atan2(ud, std::sqrt(fd * fd + sd * sd)));
    const Matrix44 a = WorldOf(proxy, aimed);
    // Stored in the aimed joint's own frame, because PostStep applies its turn ahead of that
    // joint's local rotation.
    result.up = InFrame(a, u);
    result.side = InFrame(a, s);
    result.valid = 1;
    return result;
}

ConstraintDirectionIKObject::ConstraintDirectionIKObject() { ConstraintDirectionIKObject::Reset(); }

ConstraintDirectionIKObject::ConstraintDirectionIKObject(const ConstraintDirectionIKObject& other)
    : IKObject(other) {
    // None of this class's settings are taken over from the source. The copy starts with an empty
    // chain, so two objects never own the same entries, and it needs its own Initialize.
    ConstraintDirectionIKObject::Reset();
}

ConstraintDirectionIKObject::~ConstraintDirectionIKObject() { ClearChain(); }

// The chain owns its entries, so they must be deleted before the array lets go of the pointers.
void ConstraintDirectionIKObject::ClearChain() {
    for (DirectionChainJoint* c : chain_) delete c;
    chain_.Release();
}

void ConstraintDirectionIKObject::Reset() {
    aimed_ = forward_ = -1;
    interval_ = counter_ = 0;
    axis_ = 0;
    acceleration_ = speed_ = maxSpeed_ = 0.0f;
    targetWeight_ = 1.0f;
    elevationLower_ = elevationUpper_ = azimuthLower_ = azimuthUpper_ = 0.0f;
    elevation_ = azimuth_ = 0.0f;
    // A start of 1 on either axis switches corner poses off, as FillAndPose tests for exactly this
    // value.
    azimuthCornerStart_ = elevationCornerStart_ = 1.0f;
    sides_ = 0;
    elevationFill_ = azimuthFill_ = cornerFill_ = 0.0f;
    target_ = Vector(0, 0, 0, 1);
    originOffset_ = Vector();
    angles_ = DirectionAngles();
    ClearChain();
    IKObject::Reset();
}

bool ConstraintDirectionIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    const unsigned char* r = setup.record;
    aimed_ = JointOf(setup.joints, r, 20);
    forward_ = JointOf(setup.joints, r, 24);
    // Only this offset is a length, so only it takes the length scale. The limits and speeds below
    // stay in degrees until StepFirst.
    originOffset_ = Scale3(IKRecord::Vec3(r, 28, 0.0f), setup.lengthScale);
    elevationLower_ = IKRecord::F32(r, 40);
    elevationUpper_ = IKRecord::F32(r, 44);
    azimuthLower_ = IKRecord::F32(r, 48);
    azimuthUpper_ = IKRecord::F32(r, 52);
    maxSpeed_ = IKRecord::F32(r, 60);
    acceleration_ = IKRecord::F32(r, 64);
    axis_ = IKRecord::S32(r, 68);
    interval_ = IKRecord::S32(r, 72);
    elevationCornerStart_ = IKRecord::F32(r, 76);
    azimuthCornerStart_ = IKRecord::F32(r, 80);
    const unsigned char* table = IKRecord::Follow(r, 12);
    const std::uint32_t n = table ? IKRecord::U32(r, 16) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* entry = IKRecord::Follow(table, 4 * std::size_t(i));
        // Empty table entries are skipped, so the chain may be shorter than the record's count.
        if (!entry) continue;
        DirectionChainJoint* c = new DirectionChainJoint;
        if (!c) {
            ClearChain();
            return false;
        }
        c->joint = JointOf(setup.joints, entry, 12);
        for (int p = 0; p < DirectionChainJoint::kPoseCount; ++p) c->poses[p] = IKRecord::Vec3(entry, kPoseAt[p], 1.0f);
        c->mode = IKRecord::S32(entry, 112);
        c->owner = this;
        if (!chain_.PushBack(c)) {
            // The entry isn't in the chain yet, so ClearChain wouldn't reach it and it is deleted
            // on its own.
            delete c;
            ClearChain();
            return false;
        }
    }
    // Comes last, so that StepFirst finds every value and chain entry in place when it converts
    // them.
    Restart();
    return true;
}

// The current state is the stored member function itself, so these queries compare it with the
// step functions and no separate flag can disagree with it.
bool ConstraintDirectionIKObject::IsFirstStep() const {
    return state_ == StateFn(&ConstraintDirectionIKObject::StepFirst);
}
bool ConstraintDirectionIKObject::IsWaiting() const {
    return state_ == StateFn(&ConstraintDirectionIKObject::StepWaiting);
}
bool ConstraintDirectionIKObject::IsRunning() const {
    return state_ == StateFn(&ConstraintDirectionIKObject::StepRunning);
}
bool ConstraintDirectionIKObject::IsHolding() const {
    return state_ == StateFn(&ConstraintDirectionIKObject::StepHolding);
}

// Works only from running. As Resume in turn works only from holding, the pair can't carry an
// object past its first step or out of waiting.
void ConstraintDirectionIKObject::Hold() {
    if (IsRunning()) SetState(&ConstraintDirectionIKObject::StepHolding);
}

void ConstraintDirectionIKObject::Resume() {
    if (IsHolding()) SetState(&ConstraintDirectionIKObject::StepRunning);
}

// A negative aimed joint means there is none, so the object waits instead of running.
void ConstraintDirectionIKObject::EnterRunning() {
    if (aimed_ < 0)
        SetState(&ConstraintDirectionIKObject::StepWaiting);
    else
        SetState(&ConstraintDirectionIKObject::StepRunning);
}

void ConstraintDirectionIKObject::Restart() {
    SetState(&ConstraintDirectionIKObject::StepFirst);
    weight_ = 0.0f;
    IKObject::Restart();
}

// Goes straight to running or waiting and past StepFirst, so the unit conversion isn't repeated.
void ConstraintDirectionIKObject::Activate() {
    EnterRunning();
    weight_ = 0.0f;
    IKObject::Activate();
}

void ConstraintDirectionIKObject::StepFirst(float) {
    EnterRunning();
    // Converts in place, so the values must still be in degrees as Initialize read them; a second
    // pass would scale them again. A limit of 90 becomes about 1.571.
    elevationLower_ *= kDegreesToRadians;
    elevationUpper_ *= kDegreesToRadians;
    azimuthLower_ *= kDegreesToRadians;
    azimuthUpper_ *= kDegreesToRadians;
    acceleration_ *= kDegreesToRadians;
    maxSpeed_ *= kDegreesToRadians;
    for (DirectionChainJoint* c : chain_) {
        // Only mode 0 poses are angles. Mode 1 poses are translations and keep their values.
        if (c->mode != 0) continue;
        for (Vector& p : c->poses) p = Vector(p.x * 0.017453292f, p.y * 0.017453292f, p.z * 0.017453292f, 0.0f);
    }
    ComputeDirectionAngles(angles_, aimed_, forward_, target_, originOffset_, axis_, joints_);
    MarkStarted();
}

void ConstraintDirectionIKObject::StepWaiting(float) {
    if (aimed_ >= 0) EnterRunning();
}

void ConstraintDirectionIKObject::UpdateTargetAngles() {
    // With a target weight near zero Track snaps to the measured angles, so they must be fresh on
    // every step. Otherwise they are renewed by interval, and until then Track keeps heading for
    // the earlier ones.
    if (targetWeight_ <= 1e-5f) {
        ComputeDirectionAngles(angles_, aimed_, forward_, target_, originOffset_, axis_, joints_);
    } else if (counter_ >= interval_) {
        ComputeDirectionAngles(angles_, aimed_, forward_, target_, originOffset_, axis_, joints_);
        counter_ = 0;
    }
}

void ConstraintDirectionIKObject::Track(float dt) {
    if (targetWeight_ <= 1e-6f) {
        elevation_ = angles_.elevation;
        azimuth_ = angles_.azimuth;
        speed_ = 0.0f;
        return;
    }
    const float de = angles_.elevation - elevation_, da = angles_.azimuth - azimuth_;
    const float theta = std::atan2(de, da);
    // The speed that would close the whole gap within this step; as an upper bound it slows the
    // motion near the goal. A dt of zero or less makes it 0, which stops the motion.
    const float need = dt > 0.0f ? std::sqrt(de * de + da * da) / dt : 0.0f;
    const float gain = targetWeight_ * timeScale_ * dt;
    speed_ = Clamp(speed_ + acceleration_ * gain, 0.0f, std::fmin(need, maxSpeed_));
    const float move = speed_ * gain;
    const auto approach = [](float& current, float goal, float step) {
        const float next = current + step;
        // A step that would cross the goal lands on it. The sign of the step tells on which side
        // crossing is.
        current = (step >= 0.0f ? next > goal : next < goal) ? goal : next;
    };
    approach(elevation_, angles_.elevation, move * std::sin(theta));
    approach(azimuth_, angles_.azimuth, move * std::cos(theta));
}

void ConstraintDirectionIKObject::FillAndPose() {
    // Fills are measured from the middle of the limits, not from zero. With azimuth limits -0.4
    // and 0.8 the middle is 0.2, so an azimuth of 0.5 is 0.3 of the 0.6 available and fills to
    // 0.5.
    const float ce = 0.5f * (elevationLower_ + elevationUpper_), ca = 0.5f * (azimuthLower_ + azimuthUpper_);
    const float oe = elevation_ - ce, oa = azimuth_ - ca;
    sides_ = std::uint8_t((oa < 0.0f ? 1 : 0) | (oe < 0.0f ? 2 : 0));
    float af = Fill(oa, (oa < 0.0f ? azimuthLower_ : azimuthUpper_) - ca);
    float ef = Fill(oe, (oe < 0.0f ? elevationLower_ : elevationUpper_) - ce);
    float corner = 0.0f;
    const float ec = elevationCornerStart_, ac = azimuthCornerStart_;
    // The corner pose joins in only when both fills are past their starts. With both starts at
    // 0.5, fills of 0.75 and 1 give 0.25 * 0.5 / 0.25 = 0.5.
    if (ec != 1.0f && ac != 1.0f && ef - ec > 0.0f && af - ac > 0.0f) {
        const float span = (1.0f - ec) * (1.0f - ac);
        corner = std::fabs(span) <= 1e-10f ? 0.0f : (ef - ec) * (af - ac) / span;
    }
    const float phi = std::atan2(oe, oa);
    // Capped by the direction of the offset, so a diagonal doesn't add two full poses: with both
    // fills at 1 and equal offsets each weight is about 0.707.
    azimuthFill_ = std::fmax(std::fmin(af, std::fabs(std::cos(phi))), 0.0f);
    elevationFill_ = std::fmax(std::fmin(ef, std::fabs(std::sin(phi))), 0.0f);
    cornerFill_ = Clamp(corner, 0.0f, 1.0f);
    const bool azMinus = sides_ & 1, elMinus = sides_ & 2;
    using P = DirectionChainJoint;
    for (DirectionChainJoint* c : chain_) {
        const Vector& az = c->poses[azMinus ? P::kAzimuthMinus : P::kAzimuthPlus];
        const Vector& el = c->poses[elMinus ? P::kElevationMinus : P::kElevationPlus];
        const Vector& co = c->poses[azMinus ? (elMinus ? P::kCornerMinusMinus : P::kCornerMinusPlus)
                                            : (elMinus ? P::kCornerPlusMinus : P::kCornerPlusPlus)];
        // Computed anew from the poses each step, so nothing carries over from the previous blend.
        c->blended = Add3(Add3(Scale3(az, azimuthFill_), Scale3(el, elevationFill_), 0.0f), Scale3(co, cornerFill_), 0.0f);
        if (c->mode == 0) {
            EulerRotationXYZ(c->offset, c->blended.x, c->blended.y, c->blended.z);
        } else if (c->mode == 1) {
            c->offset = IdentityMatrix();
            c->offset.row[3] = Vector(c->blended.x, c->blended.y, c->blended.z, 1.0f);
        } else {
            continue;
        }
        ApplyOffset(*c);
    }
}

// Works on the joint's present local transform, so each call adds the offset to whatever is there.
// Mode 0 changes the rotation and keeps the translation, mode 1 the reverse.
void ConstraintDirectionIKObject::ApplyOffset(const DirectionChainJoint& c) {
    if (c.mode != 0 && c.mode != 1) return;
    const Matrix44 local = LocalOf(joints_, c.joint);
    if (c.mode == 0) {
        joints_->SetJointTransform(c.joint, Then(RotationOnly(c.offset), RotationOnly(local)), local.row[3]);
    } else {
        const Vector& t = c.offset.row[3];
        joints_->SetJointTransform(c.joint, local, Add3(local.row[3], t, 1.0f));
    }
}

void ConstraintDirectionIKObject::StepRunning(float dt) {
    // The order matters: Track needs the measured angles, and FillAndPose needs the angles Track
    // has moved.
    UpdateTargetAngles();
    Track(dt);
    FillAndPose();
}

void ConstraintDirectionIKObject::StepHolding(float) {
    for (DirectionChainJoint* c : chain_) ApplyOffset(*c);
}

void ConstraintDirectionIKObject::PostStep() {
    if (!angles_.valid || !joints_) return;
    const float ce = 0.5f * (elevationLower_ + elevationUpper_), ca = 0.5f * (azimuthLower_ + azimuthUpper_);
    // The fills narrow the limits around their middle: limits -0.4 and 0.8 with fill 0.5 leave
    // -0.1 to 0.5. The result is written back, so the next Track starts from the angle actually
    // used.
    elevation_ = ce + Clamp(elevation_ - ce, (elevationLower_ - ce) * elevationFill_,
                            (elevationUpper_ - ce) * elevationFill_);
    azimuth_ = ca + Clamp(azimuth_ - ca, (azimuthLower_ - ca) * azimuthFill_, (azimuthUpper_ - ca) * azimuthFill_);
    Matrix44 pitch, yaw;
    // The reversed side axis and the unreversed up axis go with the negated angles of
    // ComputeDirectionAngles; a sign changed there must be changed here too.
    RotationAboutAxis(pitch, Scale3(angles_.side, -1.0f), elevation_);
    RotationAboutAxis(yaw, angles_.up, azimuth_);
    Matrix44 m = Then(pitch, yaw);
    // Blends from no turn at all toward the full one, so a low instance weight leaves the joint
    // near its incoming rotation.
    if (instanceWeight_ != 1.0f) BlendRotation(m, IdentityMatrix(), m, instanceWeight_);
    const Matrix44 local = LocalOf(joints_, aimed_);
    joints_->SetJointTransform(aimed_, Then(m, RotationOnly(local)), local.row[3]);
}

void ConstraintDirectionIKObject::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !joints_ || !angles_.valid) return;
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const auto axes = [&](const Matrix44& m) {
        const float from[3] = {m.row[3].x, m.row[3].y, m.row[3].z};
        for (int i = 0; i < 3; ++i) {
            const Vector d = Unit3(m.row[i]);
            const float to[3] = {from[0] + 0.1f * d.x, from[1] + 0.1f * d.y, from[2] + 0.1f * d.z};
            renderer->SetColor(colours[i][0], colours[i][1], colours[i][2], 1);
            renderer->DrawWorldLine(from, to);
        }
    };
    const Matrix44 b = WorldOf(joints_, forward_);
    const Matrix44 a = WorldOf(joints_, aimed_);
    axes(b);
    const Vector& f = b.row[axis_ == 1 ? 1 : (axis_ == 2 ? 2 : 0)];
    Matrix44 box = IdentityMatrix();
    // Marks a point 0.1 along the chosen forward axis, so the drawing shows which row axis_
    // selects.
    box.row[3] = Vector(b.row[3].x + 0.1f * f.x, b.row[3].y + 0.1f * f.y, b.row[3].z + 0.1f * f.z, 1.0f);
    const float half[3] = {0.005f, 0.005f, 0.005f};
    renderer->SetColor(1, 1, 1, 0.4f);
    renderer->DrawBox(&box.row[0].x, half);
    axes(a);
    const float ap[3] = {a.row[3].x, a.row[3].y, a.row[3].z}, bp[3] = {b.row[3].x, b.row[3].y, b.row[3].z};
    const float tp[3] = {target_.x, target_.y, target_.z};
    renderer->SetColor(0.7f, 0.7f, 0.7f, 1);
    const char* name = aimed_ >= 0 ? joints_->GetJointName(aimed_) : nullptr;
    renderer->DrawText(ap, name ? name : "");
    renderer->SetColor(1, 0, 1, 1);
    renderer->DrawWorldLine(bp, ap);
    renderer->SetColor(1, 1, 0, 1);
    Matrix44 sphere = IdentityMatrix();
    sphere.row[3] = Vector(tp[0], tp[1], tp[2], 1.0f);
    renderer->DrawSphere(&sphere.row[0].x, 0.02f);
    renderer->DrawWorldLine(bp, tp);
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
