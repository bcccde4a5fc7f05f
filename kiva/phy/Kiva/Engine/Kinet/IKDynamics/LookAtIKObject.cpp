/*
 * Steers a chain of joints so that a look direction follows a target point. A running step turns
 * the target into a goal yaw and pitch, moves the current pair towards it under speed and
 * acceleration limits, and reduces the result to a sample of pose weights. The sample enters a
 * history from which joints read with their own delay, and the weighted poses become rotation
 * offsets on their local transforms. Negative yaw is right and negative pitch is up throughout,
 * and the limits and arrival radii of those sides are expected to be negative too. Initialize
 * loads most angles in degrees; the first step converts them and links each joint to its ancestors
 * in the chain, so it has to come before any running step.
 */
#include <Kiva/Engine/Kinet/IKDynamics/LookAtIKObject.h>

#include <cmath>
#include <cstdio>

#include <Kiva/Engine/Kinet/Base/Misc/DebugDraw.h>
#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/IKDynamics/detail/IKJointAccess.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

using namespace Detail;

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;
constexpr float kPoseFactor = 0.017453292f;
constexpr float kPi = 3.1415927f;
constexpr float kTwoPi = 6.2831855f;

// Look samples reserved at the first step.
constexpr std::size_t kHistoryReserve = 64;

// Where each pose sits in a joint entry, in LookAtJoint's order.
constexpr std::size_t kPoseAt[LookAtJoint::kPoseCount] = {52, 64, 76, 16, 28, 40, 88, 100};

// Radians, then raised to a magnitude of at least 0.01 with the sign kept.
float RadiansAtLeast(float degrees) {
    // The sign matters to callers: an arrival radius of -0.3 degrees is about -0.0052 radians and
    // becomes -0.01, still on its own side. Zero becomes +0.01, so the result can be used as a
    // divisor.
    const float r = degrees * kDegreesToRadians;
    if (r > -0.01f && r < 0.01f) return r < 0.0f ? -0.01f : 0.01f;
    return r;
}

// value / limit within [0, 1]; 0 for a limit of 1e-5 or less, which would divide by zero.
float Ratio(float value, float limit) {
    if (std::fabs(limit) <= 1e-5f) return 0.0f;
    // A value and a limit of opposite sign give a negative quotient and so 0. Yaw -0.3 against a
    // right limit of -0.6 gives 0.5.
    return Clamp(value / limit, 0.0f, 1.0f);
}

Matrix44 Inverse(const Matrix44& m) {
    Matrix44 out;
    // The translation is stripped before and after, so the result inverts the rotation alone.
    RotationOnly(m).inverseAffine(out);
    return RotationOnly(out);
}

// MultiplyRotation with the translation row cleared.
Matrix44 Multiply(const Matrix44& a, const Matrix44& b) {
    Matrix44 out;
    MultiplyRotation(out, a, b);
    out.row[3] = Vector(0, 0, 0, 1);
    return out;
}

}  // namespace

// Moves a fifth of the way to the new value, 0.5 towards 1.0 giving 0.6, but takes it at once when
// the sign differs or either side is zero. A cleared value therefore starts at its pose with no
// ramp.
float LookAtIKObject::Smooth(float kept, float next) {
    if (kept * next <= 0.0f || kept == next) return next;
    return kept + (next - kept) * 0.2f;
}

LookAtIKObject::LookAtIKObject() { LookAtIKObject::Reset(); }

// The chain is not copied, because chain_ owns raw pointers and two objects would delete the same
// joints. The new object starts empty and needs its own Initialize.
LookAtIKObject::LookAtIKObject(const LookAtIKObject& other) : IKObject(other) { LookAtIKObject::Reset(); }

LookAtIKObject::~LookAtIKObject() {
    ClearChain();
    history_.Release();
}

void LookAtIKObject::ClearChain() {
    // chain_ owns the joints; chainByIndex_ holds the same pointers in another order, so it is
    // released without deleting anything.
    for (LookAtJoint* j : chain_) delete j;
    chain_.Release();
    chainByIndex_.Release();
}

void LookAtIKObject::Reset() {
    ClearChain();
    history_.Release();
    options_ = active_ = settled_ = inDeadZone_ = 0;
    referenceJoint_ = -1;
    retargetMax_ = retargetMin_ = retargetAt_ = 0;
    maxDelay_ = stepCount_ = 0;
    debugAxis_ = 2;
    acceleration_ = nearAcceleration_ = speed_ = maxSpeed_ = minSpeed_ = settleSpeed_ = 0.0f;
    nearDistance_ = 1e-5f;
    farDistance_ = 1.5708064f;
    reversalMode_ = 0;
    reversalThreshold_ = 0.01f;
    reversalValue_ = 0.0f;
    lastYawStep_ = lastPitchStep_ = 0.0f;
    deadZoneUp_ = deadZoneDown_ = deadZoneRight_ = deadZoneLeft_ = 0.0f;
    edgeEase_ = 0.3f;
    centreEase_ = 1.0f;
    arriveUp_ = arriveDown_ = arriveRight_ = arriveLeft_ = 0.0f;
    limitUp_ = limitDown_ = limitRight_ = limitLeft_ = 0.0f;
    wrapMargin_ = 0.0f;
    pitch_ = yaw_ = 0.0f;
    targetWeight_ = 1.0f;
    pitchOffset_ = yawOffset_ = 0.0f;
    // A corner start of 1 switches the corner pose off in SampleOf.
    cornerStartYaw_ = cornerStartPitch_ = 1.0f;
    target_ = Vector(0, 0, 0, 1);
    eyeOffset_ = Vector(0, 0, 0, 1);
    sample_ = LookAtSample();
    lookFrame_ = IdentityMatrix();
    targetValid_ = 0;
    targetPitch_ = targetYaw_ = 0.0f;
    upAxis_ = sideAxis_ = Vector();
    IKObject::Reset();
}

// Puts the joint into chain_ in record order, which LoadPoses and SetJointParams index by, and
// into chainByIndex_ in ascending joint order, which Commit walks.
bool LookAtIKObject::AddJoint(std::int32_t joint) {
    LookAtJoint* made = new LookAtJoint;
    if (!made) return false;
    made->joint = joint;
    made->owner = this;
    if (!chain_.PushBack(made)) {
        delete made;
        return false;
    }
    // Before the first joint with a greater index: ties keep record order.
    std::size_t at = 0;
    while (at < chainByIndex_.Size() && chainByIndex_[at]->joint <= joint) ++at;
    // On failure the joint already belongs to chain_, so it must not be deleted here; Initialize
    // clears the whole chain when this returns false.
    if (!chainByIndex_.PushBack(made)) return false;
    // The push only made room at the end. With 3 and 7 present and 5 arriving, the slot found is
    // 1, 7 moves to slot 2 and 5 is written to slot 1.
    for (std::size_t i = chainByIndex_.Size() - 1; i > at; --i) chainByIndex_[i] = chainByIndex_[i - 1];
    chainByIndex_[at] = made;
    return true;
}

// Unlike the other angles, the limits become radians on loading, so ResetParameters can reload
// them at any time without a first step.
void LookAtIKObject::LoadLimits(const unsigned char* r) {
    limitUp_ = IKRecord::F32(r, 68) * kDegreesToRadians;
    limitDown_ = IKRecord::F32(r, 72) * kDegreesToRadians;
    limitRight_ = IKRecord::F32(r, 76) * kDegreesToRadians;
    limitLeft_ = IKRecord::F32(r, 80) * kDegreesToRadians;
}

// Null entries are skipped just as in Initialize, which keeps the running index in step with
// chain_. Stopping at the chain's size covers a call made while the chain is empty or shorter than
// the table.
void LookAtIKObject::LoadPoses(const unsigned char* r) {
    const unsigned char* table = IKRecord::Follow(r, 12);
    const std::uint32_t n = table ? IKRecord::U32(r, 16) : 0;
    std::size_t next = 0;
    for (std::uint32_t i = 0; i < n && next < chain_.Size(); ++i) {
        const unsigned char* entry = IKRecord::Follow(table, 4 * std::size_t(i));
        if (!entry) continue;
        LookAtJoint& j = *chain_[next++];
        for (int p = 0; p < LookAtJoint::kPoseCount; ++p) {
            const Vector v = IKRecord::Vec3(entry, kPoseAt[p], 0.0f);
            j.poses[p] = Vector(v.x * kPoseFactor, v.y * kPoseFactor, v.z * kPoseFactor, 0.0f);
        }
    }
}

bool LookAtIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    const unsigned char* r = setup.record;
    const float scale = setup.lengthScale;
    referenceJoint_ = JointOf(setup.joints, r, 20);
    eyeOffset_ = Scale3(IKRecord::Vec3(r, 24, 0.0f), scale, 1.0f);
    // These radii, like the speeds, accelerations and angle offsets below, stay in degrees until
    // StepFirst.
    deadZoneUp_ = IKRecord::F32(r, 36), deadZoneDown_ = IKRecord::F32(r, 40);
    deadZoneRight_ = IKRecord::F32(r, 44), deadZoneLeft_ = IKRecord::F32(r, 48);
    arriveUp_ = IKRecord::F32(r, 52), arriveDown_ = IKRecord::F32(r, 56);
    arriveRight_ = IKRecord::F32(r, 60), arriveLeft_ = IKRecord::F32(r, 64);
    LoadLimits(r);
    maxSpeed_ = IKRecord::F32(r, 84);
    wrapMargin_ = IKRecord::F32(r, 88);
    acceleration_ = IKRecord::F32(r, 92);
    retargetMax_ = IKRecord::S32(r, 96);
    retargetMin_ = IKRecord::S32(r, 100);
    minSpeed_ = IKRecord::F32(r, 104);
    edgeEase_ = IKRecord::F32(r, 108);
    pitchOffset_ = IKRecord::F32(r, 116);
    yawOffset_ = IKRecord::F32(r, 120);
    debugAxis_ = IKRecord::S32(r, 124);
    cornerStartPitch_ = IKRecord::F32(r, 128);
    cornerStartYaw_ = IKRecord::F32(r, 132);
    // The low bit of byte 10 announces an optional block. Without it the fields below keep their
    // present values and no option is switched on.
    if (r[10] & 1) {
        const std::uint8_t bits = r[136];
        if (bits & 1) centreEase_ = IKRecord::F32(r, 140);
        if (bits & 2) {
            options_ |= kDistanceAcceleration;
            nearAcceleration_ = IKRecord::F32(r, 144);
            farDistance_ = IKRecord::F32(r, 148);
            nearDistance_ = IKRecord::F32(r, 152);
        }
        if (bits & 4) options_ |= kLimitEasing;
        if (bits & 8) options_ |= kTargetClamping;
        if (bits & 16) {
            options_ |= kReversalDamping;
            reversalMode_ = r[156];
            reversalThreshold_ = IKRecord::F32(r, 160);
            // The magnitude is enough: mode 1 uses it as a factor, and mode 2 takes the sign from
            // the motion.
            reversalValue_ = std::fabs(IKRecord::F32(r, 164));
        }
    }
    const unsigned char* table = IKRecord::Follow(r, 12);
    const std::uint32_t n = table ? IKRecord::U32(r, 16) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* entry = IKRecord::Follow(table, 4 * std::size_t(i));
        if (!entry) continue;
        // One joint that cannot be added fails the whole object, and the chain is emptied so that
        // no partial chain is left.
        if (!AddJoint(JointOf(setup.joints, entry, 12))) {
            ClearChain();
            return false;
        }
        // A negative delay would read past the newest sample.
        const std::int32_t delay = IKRecord::S32(entry, 112);
        chain_[chain_.Size() - 1]->delay = delay < 0 ? 0 : delay;
    }
    // Must follow the loop above, since it writes into joints that already exist.
    LoadPoses(r);
    Restart();
    return true;
}

// Reloads just the limits and poses, whose loaders convert units themselves. The current angles
// stay, and the smoothing in ApplyJoint eases the joints over to the new poses.
void LookAtIKObject::ResetParameters() {
    const unsigned char* r = GetRecord();
    if (!r) return;
    LoadLimits(r);
    LoadPoses(r);
}

bool LookAtIKObject::IsFirstStep() const { return state_ == StateFn(&LookAtIKObject::StepFirst); }
bool LookAtIKObject::IsWaiting() const { return state_ == StateFn(&LookAtIKObject::StepWaiting); }
bool LookAtIKObject::IsRunning() const { return state_ == StateFn(&LookAtIKObject::StepRunning); }
bool LookAtIKObject::IsHeld() const { return state_ == StateFn(&LookAtIKObject::StepHeld); }
bool LookAtIKObject::IsStopping() const { return state_ == StateFn(&LookAtIKObject::StepStopping); }

void LookAtIKObject::Stop() {
    // Dropping the latch makes Approach accelerate towards the new goal instead of scaling the
    // speed kept from the last arrival.
    settled_ = 0;
    SetState(&LookAtIKObject::StepStopping);
}

void LookAtIKObject::Hold() {
    if (!IsRunning()) return;
    settled_ = 0;
    SetState(&LookAtIKObject::StepHeld);
}

void LookAtIKObject::Resume() {
    if (IsHeld()) SetState(&LookAtIKObject::StepRunning);
}

void LookAtIKObject::Restart() {
    SetState(&LookAtIKObject::StepFirst);
    weight_ = 0.0f;
    IKObject::Restart();
}

// Enters StepRunning directly, so the unit conversion, ancestor lists and history set up by
// StepFirst have to be in place.
void LookAtIKObject::Activate() {
    // Smoothed poses left from an earlier activity are cleared, so the first application takes the
    // poses directly. If the object is still active they are kept, which avoids a jump.
    if (!active_)
        for (LookAtJoint* j : chain_) j->smoothedYaw = j->smoothedPitch = j->smoothedCorner = Vector();
    active_ = 1;
    SetState(&LookAtIKObject::StepRunning);
    weight_ = 0.0f;
    IKObject::Activate();
}

void LookAtIKObject::NewRetarget() {
    // A longest interval below the shortest would hand the generator a negative count.
    // Both bounds come from data: their distance is taken in 64 bits, where it cannot overflow,
    // and the draw lands between them, so the sum fits again.
    const std::int64_t span = std::int64_t(retargetMax_) - retargetMin_;
    // Bounds of 10 and 30 draw with a count of 20 and add the result to 10. The outcome is
    // compared with stepCount_, so it counts steps, not seconds.
    retargetAt_ = std::int32_t(std::int64_t(retargetMin_) + RandomInt(span > 0 ? std::uint32_t(span) : 0u));
}

void LookAtIKObject::StepFirst(float dt) {
    // The state changes before the closing Step(dt), so that call finds the new state and does not
    // enter this function again.
    if (referenceJoint_ == -1)
        SetState(&LookAtIKObject::StepWaiting);
    else
        SetState(&LookAtIKObject::StepRunning);
    // The radii are kept away from zero because Approach divides by the arrival radii and the dead
    // zone test divides by a sum built from its own.
    deadZoneUp_ = RadiansAtLeast(deadZoneUp_), deadZoneDown_ = RadiansAtLeast(deadZoneDown_);
    deadZoneRight_ = RadiansAtLeast(deadZoneRight_), deadZoneLeft_ = RadiansAtLeast(deadZoneLeft_);
    arriveUp_ = RadiansAtLeast(arriveUp_), arriveDown_ = RadiansAtLeast(arriveDown_);
    arriveRight_ = RadiansAtLeast(arriveRight_), arriveLeft_ = RadiansAtLeast(arriveLeft_);
    wrapMargin_ = RadiansAtLeast(wrapMargin_);
    acceleration_ *= kDegreesToRadians;
    maxSpeed_ *= kDegreesToRadians;
    minSpeed_ *= kDegreesToRadians;
    pitchOffset_ *= kDegreesToRadians;
    yawOffset_ *= kDegreesToRadians;
    nearAcceleration_ *= kDegreesToRadians;
    nearDistance_ *= kDegreesToRadians;
    farDistance_ *= kDegreesToRadians;
    reversalThreshold_ *= kDegreesToRadians;
    // In mode 2 the value is an angular speed and needs converting; in mode 1 it is a plain factor
    // such as 0.5, which conversion would shrink to almost nothing.
    if (reversalMode_ == 2) reversalValue_ *= kDegreesToRadians;
    NewRetarget();
    pitch_ = yaw_ = 0.0f;
    maxDelay_ = 0;
    for (LookAtJoint* j : chainByIndex_) {
        j->ancestors.Clear();
        if (j->delay > maxDelay_) maxDelay_ = j->delay;
        // Joint 0 and a missing joint (-1) have no parents to search.
        if (j->joint <= 0) continue;
        std::int32_t p = j->joint;
        // Walks up the skeleton and collects the parents that are also in this chain, nearest
        // first. The test comes after the lookup, so joint 0 is compared before the walk ends.
        do {
            p = joints_->GetParentJoint(p);
            for (LookAtJoint* a : chain_)
                if (a->joint == p) j->ancestors.PushBack(a);
        } while (p > 0);
    }
    history_.Clear();
    // One sample more than the largest delay is kept. A delay from the record may be far longer
    // than any look lasts: beyond the first samples the history grows as it fills.
    const std::size_t wanted = std::size_t(maxDelay_) + 1;
    // A largest delay of 5 reserves 6 samples, while one of 500 reserves 64 and leaves the rest to
    // growth in Commit.
    if (!history_.Reserve(wanted < kHistoryReserve ? wanted : kHistoryReserve)) {
        Base::Misc::Print("LookAtIKObject: no memory for %u look samples", unsigned(wanted));
        SetState(&LookAtIKObject::StepWaiting);
        return;
    }
    // Gives the first running step a valid goal even if its first retarget is still some steps
    // away.
    EvaluateTarget();
    MarkStarted();
    Step(dt);
}

// Builds a forward, up and side basis from one joint's third row and measures the direction from
// eye to target in it. A target one unit ahead and one unit above the eye gives yaw 0 and pitch
// -0.785, before the offsets are added.
void LookAtIKObject::EvaluateTarget() {
    const std::int32_t sk = joints_->FindJoint("sk");
    const Vector a = Unit3(WorldOf(joints_, sk >= 0 ? sk : 0).row[2]);
    // When forward is nearly vertical, its cross product with the Y axis would almost vanish, so Z
    // serves as the reference instead.
    const Vector reference = std::fabs(a.y) > 0.999f ? Vector(0, 0, 1, 0) : Vector(0, 1, 0, 0);
    const Vector c = Unit3(Cross3(a, reference));
    const Vector b = Unit3(Cross3(c, a));
    const std::int32_t parent = referenceJoint_ >= 0 ? joints_->GetParentJoint(referenceJoint_) : -1;
    const Matrix44 parentWorld = WorldOf(joints_, parent);
    // The eye offset is expressed in the axes of the reference joint's parent, so turning the
    // reference joint itself does not swing the eye.
    const Vector eye = Add3(WorldOf(joints_, referenceJoint_).row[3], Through(parentWorld, eyeOffset_), 1.0f);
    const Vector d = Sub3(target_, eye);
    const float dc = Dot3(d, c), da = Dot3(d, a), db = Dot3(d, b);
    const float yaw = WrapAngle(-std::atan2(dc, da));
    const float pitch = WrapAngle(-std::atan2(db, std::sqrt(dc * dc + da * da)));
    targetValid_ = 1;
    targetPitch_ = pitch + pitchOffset_;
    targetYaw_ = yaw + yawOffset_;
    upAxis_ = b;
    sideAxis_ = c;
    // The direction opposite the middle of the yaw limits is where the shortest way round flips.
    // Limits of -0.6 and 0.6 with a margin of 0.2 give a low of about -3.34 and a high of about
    // 3.34.
    const float back = WrapAngle(0.5f * (limitLeft_ + limitRight_) + kPi);
    float low = back - wrapMargin_, high = back + wrapMargin_;
    if (low > 0.0f) low -= kTwoPi;
    if (high < 0.0f) high += kTwoPi;
    // The goal is expressed on the side the look is already on, until it passes the back by the
    // margin. With yaw 1.0 and a high of 3.34, a goal of -3.0 becomes 3.28 and stays, while -2.5
    // becomes 3.78 and returns to -2.5. This keeps a target moving about the back from flipping
    // the turn at each crossing.
    if (yaw_ > 0.0f) {
        if (targetYaw_ < 0.0f) targetYaw_ += kTwoPi;
        if (targetYaw_ > high) targetYaw_ -= kTwoPi;
    } else {
        if (targetYaw_ > 0.0f) targetYaw_ -= kTwoPi;
        if (targetYaw_ < low) targetYaw_ += kTwoPi;
    }
}

// Returns a scale for the radii, the product of an edge part and a centre part.
float LookAtIKObject::EdgeFactor(bool pitchAxis) const {
    const float current = pitchAxis ? pitch_ : yaw_;
    const float goal = pitchAxis ? targetPitch_ : targetYaw_;
    const float delta = goal - current;
    const float w = pitchAxis ? (delta < 0.0f ? limitDown_ : limitUp_) : (delta < 0.0f ? limitLeft_ : limitRight_);
    // A zero limit has no edge to ease towards.
    if (std::fabs(w) <= 1e-5f) return 1.0f;
    // Falls from 1 at angle zero to edgeEase_ where the angle reaches w. With edgeEase_ 0.3, w 0.5
    // and a current angle of 0.4, it is 0.2 * 0.7 + 0.3 = 0.44.
    const float edge = Clamp((w - current) / w * (1.0f - edgeEase_), 0.0f, 1.0f - edgeEase_) + edgeEase_;
    float centre = 1.0f;
    // Applies when the goal lies across zero or nearer to it than the current angle. A centreEase_
    // of 1, the value Reset sets, leaves this part at 1.
    if (current * goal < 0.0f || std::fabs(current) > std::fabs(goal))
        centre = Clamp(current / w * (1.0f - centreEase_), 0.0f, 1.0f - centreEase_) + centreEase_;
    return edge * centre;
}

// Compares the distance to the goal with a radius that depends on direction. With a pitch radius
// of 0.1 and a yaw radius of 0.2, an offset of 0.15 is inside if it is pure yaw (0.75) and outside
// if it is pure pitch (1.5).
void LookAtIKObject::DeadZoneTest() {
    const float dp = targetPitch_ - pitch_, dy = targetYaw_ - yaw_;
    const float rp = EdgeFactor(true) * (dp < 0.0f ? deadZoneUp_ : deadZoneDown_);
    const float ry = EdgeFactor(false) * (dy < 0.0f ? deadZoneRight_ : deadZoneLeft_);
    const float t = std::atan2(dp, dy);
    const float sp = std::sin(t) * std::fabs(rp), cy = std::cos(t) * std::fabs(ry);
    const float denominator = sp * sp + cy * cy;
    // The denominator test avoids dividing by zero when the radii have been scaled to nothing; the
    // goal then counts as outside.
    inDeadZone_ = denominator > 0.0f && std::sqrt((dy * dy + dp * dp) / denominator) < 1.0f ? 1 : 0;
}

// Moves pitch_ and yaw_ along the straight line to the goal until the arrival zone is reached,
// then slows in proportion to the remaining distance.
void LookAtIKObject::Approach(float dt) {
    const float dp = targetPitch_ - pitch_, dy = targetYaw_ - yaw_;
    const float t = std::atan2(dp, dy);
    const float s = std::sin(t), c = std::cos(t);
    const float distance = std::sqrt(dp * dp + dy * dy);
    float a = acceleration_;
    if (options_ & kDistanceAcceleration) {
        const float span = std::fabs(farDistance_ - nearDistance_);
        // Equal near and far distances leave nothing to interpolate over, so acceleration_ is used
        // unchanged.
        const float u = span > 0.0f ? Clamp((distance - nearDistance_) / span, 0.0f, 1.0f) : 1.0f;
        a = (1.0f - u) * nearAcceleration_ + u * acceleration_;
    }
    const float k = targetWeight_ * timeScale_;
    const float accel = a * k;
    // Limits the step to the remaining distance so it cannot overshoot: 0.02 radians left with a
    // dt of 0.1 allows at most 0.2 per second.
    const float cap = std::fmin(maxSpeed_ * k, dt > 0.0f ? distance / dt : distance);
    // The minimum speed counts only while it is below the cap; otherwise it would push the look
    // past the goal.
    const float least = minSpeed_ * k < cap ? minSpeed_ * k : 0.0f;
    float rp = std::fabs(dp < 0.0f ? arriveUp_ : arriveDown_);
    float ry = std::fabs(dy < 0.0f ? arriveRight_ : arriveLeft_);
    if (options_ & kLimitEasing) {
        rp *= EdgeFactor(true);
        ry *= EdgeFactor(false);
    }
    const float ellipse = (rp * s) * (rp * s) + (ry * c) * (ry * c);
    // The distance in units of the arrival radius along this direction; below 1 the look is inside
    // the arrival zone.
    const float l = ellipse > 0.0f ? std::sqrt(distance * distance / ellipse) : 0.0f;
    if (!settled_) {
        if (l < 1.0f) {
            // Arrival latches and keeps the entry speed, which the lines after this block scale
            // down. The latch holds until a goal outside the dead zone, Stop or Hold clears it.
            settled_ = 1;
            settleSpeed_ = speed_;
        } else {
            speed_ = std::fmax(std::fmin(speed_ + accel * dt, cap), least);
            float pitchPart = speed_ * s, yawPart = speed_ * c;
            if ((options_ & kReversalDamping) && reversalMode_ != 0) {
                // A reversal is a change of sign against the previous step on either axis; flips
                // slower than the threshold are ignored, so jitter near zero has no effect.
                const bool reversed = (yawPart * lastYawStep_ < 0.0f && std::fabs(yawPart) > reversalThreshold_) ||
                                      (pitchPart * lastPitchStep_ < 0.0f && std::fabs(pitchPart) > reversalThreshold_);
                if (reversed) {
                    if (reversalMode_ == 1) {
                        yawPart *= reversalValue_;
                        speed_ *= reversalValue_;
                    } else {
                        yawPart = std::copysign(reversalValue_, yawPart);
                        speed_ = std::copysign(reversalValue_, speed_);
                    }
                }
                // Stored after any damping, so the next step compares against the motion really
                // used.
                lastYawStep_ = yawPart;
                lastPitchStep_ = pitchPart;
            }
            pitch_ += pitchPart * dt;
            yaw_ += yawPart * dt;
            return;
        }
    }
    // The speed falls with the distance: an entry speed of 0.4 at half the arrival radius gives
    // 0.2.
    speed_ = std::fmax(std::fmin(settleSpeed_ * l, cap), least);
    const float sAxis = dp > 0.0f ? arriveDown_ : arriveUp_;
    const float rAxis = dy > 0.0f ? arriveLeft_ : arriveRight_;
    // The radius must carry the sign of its side. With dp -0.05 and arriveUp_ -0.1 the quotient is
    // 0.5 and the negative sine moves pitch upwards; a positive radius there would drive it away
    // from the goal.
    if (sAxis != 0.0f) pitch_ += speed_ * s * (dp / sAxis) * dt;
    if (rAxis != 0.0f) yaw_ += speed_ * c * (dy / rAxis) * dt;
}

void LookAtIKObject::AdvanceTransitions(float dt) {
    for (LookAtJoint* j : chain_)
        if (j->InTransition()) j->transitionElapsed += dt;
}

void LookAtIKObject::StepRunning(float dt) {
    // At zero weight Approach could not move, since its speed cap would be 0. The goal is
    // evaluated at each step instead, and the angles are set to it below.
    if (targetWeight_ < 1e-5f) {
        EvaluateTarget();
    } else if (stepCount_ >= retargetAt_) {
        stepCount_ = 0;
        NewRetarget();
        const float oldPitch = targetPitch_, oldYaw = targetYaw_;
        EvaluateTarget();
        DeadZoneTest();
        // A goal still within the dead zone is discarded for the previous one, so small target
        // movements do not restart the motion.
        if (inDeadZone_) {
            targetPitch_ = oldPitch;
            targetYaw_ = oldYaw;
        } else {
            settled_ = 0;
        }
        if (options_ & kTargetClamping) {
            // The up and right limits are the lower bounds because those sides are negative: with
            // limits of -0.5 and 0.4, a goal of 0.7 becomes 0.4.
            targetPitch_ = Clamp(targetPitch_, limitUp_, limitDown_);
            targetYaw_ = Clamp(targetYaw_, limitRight_, limitLeft_);
        }
    }
    if (targetWeight_ < 1e-5f) {
        pitch_ = targetPitch_;
        yaw_ = targetYaw_;
        speed_ = 0.0f;
    } else {
        Approach(dt);
    }
    AdvanceTransitions(dt);
    Commit();
}

// Brings the look back to yaw and pitch zero. The step that clears active_ still commits once;
// after that the early return writes no joints.
void LookAtIKObject::StepStopping(float dt) {
    if (!active_) return;
    targetPitch_ = targetYaw_ = 0.0f;
    if (targetWeight_ < 1e-5f) {
        pitch_ = yaw_ = speed_ = 0.0f;
        active_ = 0;
    } else {
        Approach(dt);
        // At the goal the cap is zero and so is the speed, which marks the end of the return.
        if (speed_ == 0.0f) active_ = 0;
    }
    AdvanceTransitions(dt);
    Commit();
}

// Keeps recording the unchanged angles, so delayed joints catch up with the held look. Pose
// transitions do not advance meanwhile.
void LookAtIKObject::StepHeld(float) { Commit(); }

// Turns angles into weights for the poses. The two flag bits record the right and up sides, so the
// weights themselves are not negative.
LookAtSample LookAtIKObject::SampleOf(float pitch, float yaw) const {
    LookAtSample s;
    const float t = std::atan2(pitch, yaw);
    s.flags = std::uint8_t((yaw < 0.0f ? 1 : 0) | (pitch < 0.0f ? 2 : 0));
    float yawRatio = Ratio(yaw, yaw < 0.0f ? limitRight_ : limitLeft_);
    float pitchRatio = Ratio(pitch, pitch < 0.0f ? limitUp_ : limitDown_);
    float corner = 0.0f;
    // The corner weight starts once both ratios pass their start values. With both starts at 0.5
    // and both ratios at 0.75 it is 0.25 * 0.25 / 0.25 = 0.25, and it reaches 1 when both ratios
    // do.
    if (cornerStartYaw_ != 1.0f && cornerStartPitch_ != 1.0f && yawRatio - cornerStartYaw_ > 0.0f &&
        pitchRatio - cornerStartPitch_ > 0.0f) {
        const float span = (1.0f - cornerStartPitch_) * (1.0f - cornerStartYaw_);
        corner = std::fabs(span) <= 1e-10f ? 0.0f
                                           : (yawRatio - cornerStartYaw_) * (pitchRatio - cornerStartPitch_) / span;
    }
    // The cosine and sine hold back diagonal looks: both angles at equal limits give about 0.71
    // each, not 1, while yaw alone at half its limit still gives 0.5.
    s.yaw = std::fmax(0.0f, std::fmin(std::fabs(std::cos(t)), yawRatio));
    s.pitch = std::fmax(0.0f, std::fmin(std::fabs(std::sin(t)), pitchRatio));
    s.corner = Clamp(corner, 0.0f, 1.0f);
    return s;
}

void LookAtIKObject::Commit() {
    sample_ = SampleOf(pitch_, yaw_);
    // Drops the oldest samples at the front, leaving room for the new one: a largest delay of 3
    // keeps four samples.
    while (history_.Size() > std::size_t(maxDelay_) && history_.Size() > 0) {
        for (std::size_t i = 1; i < history_.Size(); ++i) history_[i - 1] = history_[i];
        history_.PopBack();
    }
    // A history that cannot grow leaves the joints alone this step.
    if (!history_.PushBack(sample_)) return;
    const std::size_t n = history_.Size();
    // Ascending joint order lets ancestors write their share before descendants subtract it,
    // provided parents have lower indices than their children.
    for (LookAtJoint* j : chainByIndex_) {
        const std::size_t delay = targetWeight_ < 1e-5f ? 0 : std::size_t(j->delay);
        // The newest sample is at n - 1. A joint with a delay of 3 is left alone for the first
        // three samples and takes sample 0 on the fourth.
        if (delay < n) ApplyJoint(*j, history_[n - 1 - delay]);
    }
}

void LookAtIKObject::ApplyJoint(LookAtJoint& j, const LookAtSample& sample) {
    const bool right = sample.flags & 1, up = sample.flags & 2;
    const Vector& yawPose = j.poses[right ? LookAtJoint::kRight : LookAtJoint::kLeft];
    const Vector& pitchPose = j.poses[up ? LookAtJoint::kUp : LookAtJoint::kDown];
    const Vector& cornerPose = j.poses[right ? (up ? LookAtJoint::kRightUp : LookAtJoint::kRightDown)
                                             : (up ? LookAtJoint::kLeftUp : LookAtJoint::kLeftDown)];
    const auto smooth = [](Vector& kept, const Vector& next) {
        kept = Vector(Smooth(kept.x, next.x), Smooth(kept.y, next.y), Smooth(kept.z, next.z), 0.0f);
    };
    smooth(j.smoothedYaw, yawPose);
    smooth(j.smoothedPitch, pitchPose);
    smooth(j.smoothedCorner, cornerPose);
    j.totalOffset = Add3(Add3(Scale3(j.smoothedPitch, sample.pitch), Scale3(j.smoothedYaw, sample.yaw), 0.0f),
                         Scale3(j.smoothedCorner, sample.corner), 0.0f);
    Vector own = j.totalOffset;
    // Ancestors already carry part of the turn, so only the remainder is applied. Totals of 0.2,
    // 0.5 and 0.6 down a chain give shares of 0.2, 0.3 and 0.1.
    for (const LookAtJoint* a : j.ancestors) own = Sub3(own, a->appliedOffset);
    const std::int32_t parent = j.joint >= 0 ? joints_->GetParentJoint(j.joint) : -1;
    const Matrix44 p = WorldOf(joints_, parent);
    const Matrix44 lm = LocalOf(joints_, j.joint);
    const Matrix44 m = WorldOf(joints_, -1);
    const Matrix44 world = Multiply(p, lm);
    // Maps the axes of the frame for joint -1 into the joint's own. Conjugating the offset with it
    // makes the turn happen about those shared axes, however the joint itself is oriented.
    const Matrix44 k = Multiply(Inverse(world), m);
    Matrix44 r;
    EulerRotationXYZ(r, own.x, own.y, own.z);
    const Matrix44 u = Multiply(Multiply(k, r), Inverse(k));
    Matrix44 rotation = Multiply(lm, u);
    Vector translation = lm.row[3];
    j.appliedOffset = own;
    if (j.InTransition()) {
        // Progress from the saved transform to the freshly computed one: 0.5 seconds into a 2
        // second transition gives 0.25. Before any time has passed it is 0, without a division.
        const float w = j.transitionElapsed > 0.0f ? j.transitionElapsed / j.transitionTime : 0.0f;
        BlendRotation(rotation, RotationOnly(j.from), rotation, w);
        translation = Add3(j.from.row[3], Scale3(Sub3(translation, j.from.row[3]), w), 1.0f);
    }
    joints_->SetJointTransform(j.joint, rotation, translation);
}

// Takes radians and rescales the current angles so the look keeps its proportion of the limit: yaw
// 0.3 under a limit of 0.6 becomes 0.15 under 0.3.
void LookAtIKObject::SetLimits(float up, float down, float right, float left) {
    const float olds[4] = {limitUp_, limitDown_, limitRight_, limitLeft_};
    const float news[4] = {up, down, right, left};
    float ratios[4];
    for (int i = 0; i < 4; ++i) ratios[i] = std::fabs(olds[i]) > 1e-5f ? news[i] / olds[i] : 3.4028235e38f;
    // Indices into the arrays above, in the order up, down, right, left, chosen by the side of the
    // last sample.
    const int yawSide = (sample_.flags & 1) ? 2 : 3, pitchSide = (sample_.flags & 2) ? 0 : 1;
    // A side without a limit gives no ratio to keep: the angle stays within its new limit.
    const auto rescale = [&](float angle, int side) {
        if (angle == 0.0f) return 0.0f;
        const float scaled = angle * ratios[side];
        if (std::fabs(olds[side]) > 1e-5f) return scaled;
        const float limit = news[side];
        return std::fabs(scaled) > std::fabs(limit) || !std::isfinite(scaled) ? std::copysign(std::fabs(limit), scaled)
                                                                               : scaled;
    };
    yaw_ = rescale(yaw_, yawSide);
    pitch_ = rescale(pitch_, pitchSide);
    limitUp_ = up, limitDown_ = down, limitRight_ = right, limitLeft_ = left;
    // Refreshes the weights and side flags at once, so another call before the next step picks the
    // right sides.
    sample_ = SampleOf(pitch_, yaw_);
}

// The entry counts in record order and is not a joint index. Poses are stored without conversion,
// so they must be in radians.
void LookAtIKObject::SetJointParams(std::int32_t entry, const LookAtJointDegrees& radians, float seconds) {
    if (entry < 0 || std::size_t(entry) >= chain_.Size()) return;
    LookAtJoint& j = *chain_[std::size_t(entry)];
    // The transform at the time of the call is where the transition starts, so the joint does not
    // jump to the new poses.
    if (j.joint != -1 && joints_) j.from = LocalOf(joints_, j.joint);
    j.transitionTime = seconds;
    j.transitionElapsed = 0.0f;
    for (int p = 0; p < LookAtJoint::kPoseCount; ++p) {
        const Vector& v = radians.poses[p];
        j.poses[p] = Vector(v.x, v.y, v.z, 0.0f);
    }
}

// Derives the look frame from the angles this step left, turning the frame for joint -1 by yaw and
// then pitch and keeping its position. Before a target has been evaluated it is the identity.
void LookAtIKObject::PostStep() {
    if (!targetValid_ || !joints_) {
        lookFrame_ = IdentityMatrix();
        return;
    }
    const Matrix44 m = WorldOf(joints_, -1);
    Matrix44 turnYaw, turnPitch;
    RotationAboutAxis(turnYaw, upAxis_, yaw_);
    // The side axis is reversed so that positive pitch turns downwards, matching EvaluateTarget.
    RotationAboutAxis(turnPitch, Scale3(sideAxis_, -1.0f), pitch_);
    lookFrame_ = Then(Then(RotationOnly(m), turnYaw), turnPitch);
    lookFrame_.row[3] = m.row[3];
}

void LookAtIKObject::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !joints_ || !targetValid_) return;
    const std::int32_t parent = referenceJoint_ >= 0 ? joints_->GetParentJoint(referenceJoint_) : -1;
    const Matrix44 reference = WorldOf(joints_, referenceJoint_);
    const Vector eye = Add3(reference.row[3], Through(WorldOf(joints_, parent), eyeOffset_), 1.0f);
    Matrix44 frame = RotationOnly(WorldOf(joints_, -1));
    frame.row[3] = eye;
    const Vector forward(0, 0, 1, 0), side(1, 0, 0, 0), upward(0, 1, 0, 0);
    renderer->SetColor(0, 1, 1, 1);
    Base::Misc::DrawSector(renderer, frame, limitRight_, limitLeft_, 1.5f, 1.5f, forward, side, 6);
    // The up axis is negated because positive pitch points down; the U and D labels below do the
    // same.
    Base::Misc::DrawSector(renderer, frame, limitUp_, limitDown_, 1.5f, 1.5f, forward, Scale3(upward, -1.0f), 6);
    renderer->SetColor(1, 1, 0, 1);
    Base::Misc::DrawConeLimit(renderer, frame, 0.8f, deadZoneLeft_, deadZoneRight_, deadZoneUp_, deadZoneDown_);
    // Marks the zone behind the look in which EvaluateTarget lets the goal stay on its present
    // side.
    const float back = 0.5f * (limitLeft_ + limitRight_) + kPi;
    renderer->SetColor(1, 0, 0, 1);
    Base::Misc::DrawSector(renderer, frame, back - wrapMargin_, back + wrapMargin_, 1.5f, 1.5f, forward, side, 6);
    char text[256];
    const auto label = [&](const Vector& at, const char* format, float radians) {
        std::snprintf(text, sizeof text, format, double(radians / kDegreesToRadians));
        const float p[3] = {at.x, at.y, at.z};
        renderer->DrawText(p, text);
    };
    const auto along = [&](float angle, const Vector& axis) {
        // A point on the arc of radius 1.5 that the sectors use, so each label sits at the edge it
        // names.
        Vector local = Add3(Scale3(forward, 1.5f * std::cos(angle)), Scale3(axis, 1.5f * std::sin(angle)), 1.0f);
        Vector out;
        frame.transformPoint(out, local);
        return out;
    };
    renderer->SetColor(1, 1, 1, 1);
    label(along(limitRight_, side), "R:%.2f", limitRight_);
    label(along(limitLeft_, side), "L:%.2f", limitLeft_);
    label(along(limitUp_, Scale3(upward, -1.0f)), "U:%.2f", limitUp_);
    label(along(limitDown_, Scale3(upward, -1.0f)), "D:%.2f", limitDown_);
    const float colours[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    const float from[3] = {reference.row[3].x, reference.row[3].y, reference.row[3].z};
    for (int i = 0; i < 3; ++i) {
        const Vector d = Unit3(reference.row[i]);
        const float length = i == debugAxis_ ? 0.5f : 0.1f;  // the debug axis stands out
        const float to[3] = {from[0] + length * d.x, from[1] + length * d.y, from[2] + length * d.z};
        renderer->SetColor(colours[i][0], colours[i][1], colours[i][2], 1);
        renderer->DrawWorldLine(from, to);
    }
    Matrix44 sphere = IdentityMatrix();
    sphere.row[3] = target_;
    renderer->SetColor(1, 1, 0, 1);
    renderer->DrawSphere(&sphere.row[0].x, 0.02f);
    std::snprintf(text, sizeof text, "Vol(H[%s]%.2f/%.2f V[%s]%.2f/%.2f D:%.2f", (sample_.flags & 1) ? "R" : "L",
                  double(sample_.yaw), double(cornerStartYaw_), (sample_.flags & 2) ? "U" : "D", double(sample_.pitch),
                  double(cornerStartPitch_), double(sample_.corner));
    const float at[3] = {eye.x, eye.y + 0.3f, eye.z};
    renderer->SetColor(1, 1, 1, 1);
    renderer->DrawText(at, text);
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
