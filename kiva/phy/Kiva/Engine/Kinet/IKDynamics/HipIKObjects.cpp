/*
 * Moves or turns the hip according to rays cast below a set of ankles. HipLegSet owns the legs
 * built from the record, and its Probe must run before either object reads a leg's hit, height or
 * ground point. The adjustment object takes the lowest height among its enabled legs, fades it and
 * shifts the hip along joint 0's up axis. The rotate object tilts the hip by the slope between the
 * lowest and highest ground points, then gives those two legs their world rotation back. Both wait
 * for a hip and enough legs, and start running within the step that finds them.
 */
#include <Kiva/Engine/Kinet/IKDynamics/HipIKObjects.h>

#include <cmath>
#include <cstring>

#include <Kiva/Engine/Kinet/Base/Misc/DebugRenderable.h>
#include <Kiva/Engine/Kinet/Base/Misc/Log.h>
#include <Kiva/Engine/Kinet/Context.h>
#include <Kiva/Engine/Kinet/IKDynamics/TwoJointSolver.h>
#include <Kiva/Engine/Kinet/IKDynamics/detail/IKJointAccess.h>

namespace Varn::Kiva::Engine::Kinet::IKDynamics {

using namespace Detail;

// ---- Legs ----

bool HipLegSet::Build(IKObject& owner, const unsigned char* record, std::size_t tableAt, std::size_t countAt,
                      float scale, bool warn, bool withEnabled) {
    // The owner must already have its joints and resource pointer, so the callers run
    // BeginInitialize first. A missing table gives an empty set and a leg without ankle or hip
    // joint is skipped, both with a true result; false means that storing a leg failed, and the
    // callers then clear the set.
    Clear();
    Controller::IJointObjectProxy* proxy = owner.GetJoints();
    const unsigned char* table = IKRecord::Follow(record, tableAt);
    const std::uint32_t n = table ? IKRecord::U32(record, countAt) : 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const unsigned char* leg = IKRecord::Follow(table, 4 * std::size_t(i));
        if (!leg) continue;
        const std::int32_t ankle = JointOf(proxy, leg, 20);
        const std::int32_t hip = JointOf(proxy, leg, 12);
        if (warn && ankle < 0) Base::Misc::PrintWarning("骨(%s)が無い！ <%s>", "ankle", IKRecord::Name(leg, 20));
        if (warn && hip < 0) Base::Misc::PrintWarning("骨(%s)が無い！ <%s>", "hip", IKRecord::Name(leg, 12));
        if (ankle < 0 || hip < 0) continue;
        HipLeg* made = new HipLeg;
        if (!made) return false;
        made->hip = hip;
        made->ankle = ankle;
        // Kept as an offset from the resource pointer; GetLegName turns it back into an address
        // when it needs the name.
        made->record = owner.GetResourcePointer()->ToOffset(leg);
        const Vector offset = IKRecord::Vec3(leg, 52, 0.0f);
        made->ankleOffset = Vector(offset.x * scale, offset.y * scale, offset.z * scale, 1.0f);
        made->rayStart = IKRecord::F32(leg, 112) * scale;
        made->rayLength = IKRecord::F32(leg, 120) * scale;
        if (!legs_.PushBack(made)) {
            // The array did not take this leg, so it is freed here. If the next push fails, the
            // leg is already in legs_ and Clear frees it.
            delete made;
            return false;
        }
        // enabled_ runs parallel to legs_: the same index must mean the same leg in both.
        if (!enabled_.PushBack(withEnabled ? 1 : 0)) return false;
    }
    return true;
}

void HipLegSet::Clear() {
    for (HipLeg* leg : legs_) delete leg;
    legs_.Release();
    enabled_.Release();
}

void HipLegSet::Probe(IKObject& owner, IIKRaycast* raycast, bool hipRotate, bool raiseAllowed) {
    Controller::IJointObjectProxy* proxy = owner.GetJoints();
    const Matrix44 j0 = WorldOf(proxy, 0);
    const Vector up0 = Unit3(j0.row[1]);
    const Vector down(0, -1, 0, 0);
    for (std::size_t i = 0; i < legs_.Size(); ++i) {
        HipLeg& leg = *legs_[i];
        // Hip adjustment looks only at legs with flag bit 0 set. The others get an empty hit,
        // which StepRunning passes over; hip rotate probes them regardless.
        if (!hipRotate && !(leg.flags & 1)) {
            leg.hit = IKRaycastHit();
            leg.height = 0.0f;
            continue;
        }
        const Vector a = WorldOf(proxy, leg.ankle).row[3];
        const float h = Dot3(Sub3(a, j0.row[3]), up0);
        const float offsetLength = Length3(leg.ankleOffset);
        const Vector along = Unit3(Through(j0, leg.ankleOffset));
        // b is the ankle dropped onto the plane through joint 0 and moved out again by the ankle
        // offset: the place it would have on ground level with joint 0. With joint 0 upright at y
        // 0, an ankle at y 0.5 and an offset of 0.1 straight up, b lies at y 0.1.
        const Vector b = Add3(Sub3(a, Scale3(up0, h)), Scale3(along, offsetLength), 1.0f);
        const Vector start = Add3(b, Scale3(down, -leg.rayStart), 1.0f);
        leg.hit = IKRaycastHit();
        if (raycast) {
            // The owner's work area and the leg index together tell this ray from those of the
            // other legs.
            const IKRayId id{owner.GetRaycastWork(), std::int32_t(i)};
            raycast->Cast(&leg.hit, &id, &start, &down, leg.rayLength);
        }
        if (!leg.hit.hit) {
            leg.height = 0.0f;
            continue;
        }
        const float length = AlongSlope(offsetLength, leg.hit.normal.y);
        const Vector t = Add3(leg.hit.position, Scale3(along, length), 1.0f);
        const float d = Length3(Sub3(t, b));
        // The distance has no sign of its own, so the side is found here. With b at y 0.1, a
        // contact at -0.1 gives a height of -0.2, and one at 0.25 gives 0.15, or 0 in hip
        // adjustment when raising is not allowed. A contact level with b counts as not above.
        const bool notAbove = Dot3(down, Sub3(t, b)) >= 0.0f;
        if (hipRotate) {
            leg.height = notAbove ? -d : d;
            leg.ground = t;
        } else {
            leg.height = notAbove ? -d : (raiseAllowed ? d : 0.0f);
        }
    }
}

// ---- Hip adjustment ----

HipAdjustmentIKObject::HipAdjustmentIKObject() { HipAdjustmentIKObject::Reset(); }

HipAdjustmentIKObject::~HipAdjustmentIKObject() { HipAdjustmentIKObject::Reset(); }

// Also frees the legs, which is why the destructor runs it.
void HipAdjustmentIKObject::Reset() {
    hip_ = -1;
    allowRaise_ = 1;
    flags_ = 0;
    threshold_ = 0.0f;
    resultValid_ = 0;
    lastDrop_ = 0.0f;
    lastTranslation_ = Vector(0, 0, 0, 1);
    legs_.Clear();
    transitionStart_ = transitionTime_ = transitionElapsed_ = 0.0f;
    IKObject::Reset();
}

bool HipAdjustmentIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    joints_ = setup.joints;
    raycast_ = setup.raycast;
    const unsigned char* r = setup.record;
    hip_ = JointOf(setup.joints, r, 12);
    SetBlendTime(IKRecord::F32(r, 16));
    threshold_ = IKRecord::F32(r, 20) * setup.lengthScale;
    allowRaise_ = r[32] ? 1 : 0;
    flags_ = r[33] & 1;
    if (!legs_.Build(*this, r, 24, 28, setup.lengthScale, true, true)) {
        legs_.Clear();
        return false;
    }
    Restart();
    return true;
}

bool HipAdjustmentIKObject::IsWaiting() const { return state_ == StateFn(&HipAdjustmentIKObject::StepWaiting); }
bool HipAdjustmentIKObject::IsRunning() const { return state_ == StateFn(&HipAdjustmentIKObject::StepRunning); }
bool HipAdjustmentIKObject::IsHolding() const { return state_ == StateFn(&HipAdjustmentIKObject::StepHolding); }

void HipAdjustmentIKObject::Hold() {
    if (IsRunning()) SetState(&HipAdjustmentIKObject::StepHolding);
}

void HipAdjustmentIKObject::Resume() {
    if (IsHolding()) SetState(&HipAdjustmentIKObject::StepRunning);
}

void HipAdjustmentIKObject::Restart() {
    SetState(&HipAdjustmentIKObject::StepWaiting);
    IKObject::Restart();
}

void HipAdjustmentIKObject::Activate() {
    if (IsIdle()) {
        // Coming out of idle starts at full weight, not from 0, and takes the present hip
        // translation as the last one, so a hold has a valid height to use.
        resultValid_ = 0;
        weight_ = 1.0f;
        if (joints_ && hip_ >= 0) lastTranslation_ = LocalOf(joints_, hip_).row[3];
    }
    // Activation before the first start goes back through the waiting state, which checks the joints.
    if (started_) SetState(&HipAdjustmentIKObject::StepRunning);
    IKObject::Activate();
}

// Returns an empty string, never null, for an index out of range, a missing resource or a missing
// name, so SetLegEnabled can compare the result directly.
const char* HipAdjustmentIKObject::GetLegName(std::size_t leg) const {
    if (leg >= legs_.Size() || !resourcePointer_) return "";
    const auto* r = static_cast<const unsigned char*>(resourcePointer_->ToPointer(legs_[leg].record));
    const char* name = r ? IKRecord::ObjectName(r) : nullptr;
    return name ? name : "";
}

void HipAdjustmentIKObject::SetLegEnabled(const char* name, bool enabled, float seconds) {
    for (std::size_t i = 0; i < legs_.Size(); ++i) {
        // A null name selects every leg. Legs already in the wanted state are passed over, so
        // repeating a call does not start the transition again.
        if (name && std::strcmp(name, GetLegName(i)) != 0) continue;
        if (legs_.IsEnabled(i) == enabled) continue;
        legs_.SetEnabled(i, enabled);
        transitionElapsed_ = 0.0f;
        transitionTime_ = seconds;
    }
}

void HipAdjustmentIKObject::StepWaiting(float dt) {
    if (hip_ < 0 || legs_.Size() == 0) return;
    lastTranslation_ = LocalOf(joints_, hip_).row[3];
    SetState(&HipAdjustmentIKObject::StepRunning);
    MarkStarted();
    StepRunning(dt);
}

void HipAdjustmentIKObject::StepRunning(float dt) {
    if (hip_ < 0) return;
    legs_.Probe(*this, raycast_, false, allowRaise_ != 0);
    float m = 0.0f;
    bool any = false;
    for (std::size_t i = 0; i < legs_.Size(); ++i) {
        const HipLeg& leg = legs_[i];
        if (!leg.hit.hit || !legs_.IsEnabled(i)) continue;
        // The lowest ground decides: heights of 0.05 and -0.2 give -0.2, so the leg that must
        // reach furthest down can do so.
        if (!any || leg.height < m) m = leg.height;
        any = true;
    }
    if (any) {
        UpdateWeight(true, dt);
        lastDrop_ = m;
    } else {
        UpdateWeight(false, dt);
        // With no ground under any enabled leg the last drop is used again while the weight falls,
        // so a drop at or over the threshold fades out instead of vanishing at once.
        m = lastDrop_;
    }
    float v = m - 0.001f;
    if (std::fabs(m) >= threshold_)
        v = weight_ * v;
    else if (!any)
        v = 0.0f;
    // Changing a leg's enabled state restarts this blend from the last value reached outside a
    // transition. With a time of 0.5 and 0.1 elapsed, f is 0.2: 80 percent of the old value and 20
    // percent of the new. A time of 0 never enters the branch, so the division has no zero
    // divisor.
    if (transitionTime_ > transitionElapsed_) {
        const float f = transitionElapsed_ / transitionTime_;
        v = (1.0f - f) * transitionStart_ + f * v;
        transitionElapsed_ += dt;
    } else {
        transitionStart_ = v;
    }
    const Matrix44 local = LocalOf(joints_, hip_);
    const Matrix44 parent = WorldOf(joints_, joints_->GetParentJoint(hip_));
    const Matrix44 j0 = WorldOf(joints_, 0);
    // v runs along joint 0's down axis and is subtracted below, so a negative v lowers the hip:
    // -0.2 moves it 0.2 down at full instance weight. The shift is brought into the parent's frame
    // because the hip's translation is local to it.
    const Vector o = InFrame(parent, Scale3(Unit3(Scale3(j0.row[1], -1.0f)), v));
    lastTranslation_ = Vector(local.row[3].x - instanceWeight_ * o.x, local.row[3].y - instanceWeight_ * o.y,
                              local.row[3].z - instanceWeight_ * o.z, 1.0f);
    joints_->SetJointTransform(hip_, local, lastTranslation_);
    resultValid_ = 1;
}

void HipAdjustmentIKObject::StepHolding(float) {
    if (hip_ < 0) return;
    const Matrix44 local = LocalOf(joints_, hip_);
    // Only the local y is held; x and z still follow the pose, so the hip can sway while its
    // height stays.
    const Vector t(local.row[3].x, lastTranslation_.y, local.row[3].z, 1.0f);
    joints_->SetJointTransform(hip_, local, t);
}

void HipAdjustmentIKObject::DebugDraw() {
    IDebugRenderable* renderer = GetDebugRenderer();
    if (!renderer || !joints_ || hip_ < 0) return;
    const float half[3] = {0.005f, 0.005f, 0.005f};
    const Matrix44 hip = WorldOf(joints_, hip_);
    renderer->SetColor(1, 1, 1, 1);
    renderer->DrawBox(&hip.row[0].x, half);
    const float from[3] = {hip.row[3].x, hip.row[3].y, hip.row[3].z};
    for (std::size_t i = 0; i < legs_.Size(); ++i) {
        const Matrix44 ankle = WorldOf(joints_, legs_[i].ankle);
        renderer->SetColor(0, 1, 0.5f, 1);
        renderer->DrawBox(&ankle.row[0].x, half);
        renderer->SetColor(1, 1, 0.4f, 1);
        const float to[3] = {ankle.row[3].x, ankle.row[3].y, ankle.row[3].z};
        renderer->DrawWorldLine(from, to);
    }
}

// ---- Hip rotate ----

HipRotateIKObject::HipRotateIKObject() { HipRotateIKObject::Reset(); }

void HipRotateIKObject::Reset() {
    hip_ = -1;
    factor_ = 1.0f;
    lastAngle_ = 0.0f;
    legs_.Clear();
    IKObject::Reset();
}

bool HipRotateIKObject::Initialize(const IKObjectSetup& setup) {
    if (!BeginInitialize(setup)) return false;
    joints_ = setup.joints;
    raycast_ = setup.raycast;
    const unsigned char* r = setup.record;
    hip_ = JointOf(setup.joints, r, 12);
    factor_ = IKRecord::F32(r, 16);
    // Built without warnings and with the legs marked disabled; the rotate step does not look at
    // those marks.
    if (!legs_.Build(*this, r, 20, 24, setup.lengthScale, false, false)) {
        legs_.Clear();
        return false;
    }
    Restart();
    return true;
}

bool HipRotateIKObject::IsWaiting() const { return state_ == StateFn(&HipRotateIKObject::StepWaiting); }
bool HipRotateIKObject::IsRunning() const { return state_ == StateFn(&HipRotateIKObject::StepRunning); }

void HipRotateIKObject::Restart() {
    SetState(&HipRotateIKObject::StepWaiting);
    weight_ = 0.0f;
    IKObject::Restart();
}

void HipRotateIKObject::Activate() {
    if (started_)
        SetState(&HipRotateIKObject::StepRunning);
    else
        SetState(&HipRotateIKObject::StepWaiting);
}

void HipRotateIKObject::StepWaiting(float dt) {
    // The slope is taken between two ground points, so fewer than two legs keep the object
    // waiting.
    if (hip_ < 0 || legs_.Size() < 2) return;
    SetState(&HipRotateIKObject::StepRunning);
    MarkStarted();
    StepRunning(dt);
}

void HipRotateIKObject::StepRunning(float) {
    if (hip_ < 0 || legs_.Size() < 2) return;
    legs_.Probe(*this, raycast_, true, false);
    std::size_t low = 0, high = 0;
    for (std::size_t i = 1; i < legs_.Size(); ++i) {
        // Strict comparisons keep the first of equal legs: ground heights 0.0, 0.3 and 0.1 give
        // low 0 and high 1.
        if (legs_[i].ground.y < legs_[low].ground.y) low = i;
        if (legs_[i].ground.y > legs_[high].ground.y) high = i;
    }
    const Matrix44 j0 = WorldOf(joints_, 0);
    const Vector up0 = Unit3(j0.row[1]);
    // Points from the low to the high contact, so its y is the sine of the slope. Contacts 0.4
    // apart horizontally and 0.3 in height give 0.3 / 0.5 = 0.6, an angle of about 0.64, or 0.32
    // with a factor of 0.5.
    const Vector g = Unit3(Sub3(legs_[high].ground, legs_[low].ground));
    // The refined normalise can overshoot 1 for a vertical g.
    lastAngle_ = std::asin(Clamp(g.y, -1.0f, 1.0f)) * factor_;
    const Matrix44 hipWorld = WorldOf(joints_, hip_);
    // The axis is perpendicular to both the slope line and joint 0's up. It is expressed in the
    // hip's own frame because the turn is applied before the hip's local rotation.
    const Vector axis = InFrame(hipWorld, Unit3(Cross3(g, up0)));
    Matrix44 turn;
    RotationAboutAxis(turn, axis, lastAngle_);
    const Matrix44 local = LocalOf(joints_, hip_);
    Matrix44 rotation = Then(turn, RotationOnly(local));
    if (weight_ != 1.0f) BlendRotation(rotation, local, rotation, instanceWeight_);

    // Both legs' world matrices are read before the hip is written, since turning the hip carries
    // its children along and the old orientation could not be read afterwards.
    const std::size_t kept[2] = {high, low};
    Matrix44 keptWorld[2];
    Vector keptTranslation[2];
    for (int k = 0; k < 2; ++k) {
        keptWorld[k] = WorldOf(joints_, legs_[kept[k]].hip);
        keptTranslation[k] = LocalOf(joints_, legs_[kept[k]].hip).row[3];
    }
    joints_->SetJointTransform(hip_, rotation, local.row[3]);
    for (int k = 0; k < 2; ++k) {
        const std::int32_t legHip = legs_[kept[k]].hip;
        // Read again after the hip's write: the inverse of the new parent times the kept world
        // matrix gives the local rotation that restores the leg's orientation. The local
        // translation goes back unchanged, so the leg's root still moves with the hip.
        const Matrix44 parent = WorldOf(joints_, joints_->GetParentJoint(legHip));
        Matrix44 inverse, relative;
        parent.inverseAffine(inverse);
        inverse.multiply(relative, keptWorld[k]);
        joints_->SetJointTransform(legHip, RotationOnly(relative), keptTranslation[k]);
    }
}

}  // namespace Varn::Kiva::Engine::Kinet::IKDynamics
