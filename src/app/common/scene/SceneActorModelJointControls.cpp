/*
 * Adds two secondary joint motions on top of an animated pose: a chest lean that swings on
 * contact, and a joint rotation driven by how far the actor's root turned since the last update.
 * Both read the actor through a host, reach the joints through PoseJoints and ease their values by
 * a step t. The lean is added to the local pose it has just read, so it relies on the animation
 * renewing that pose between updates; the other control overwrites a rotation offset and does not.
 */
#include <app/common/scene/SceneActorModelJointControls.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>
#include <cstring>

namespace vireo::scene {

namespace Math = ::Varn::Kiva::Engine::Math;

namespace {
bool leanPaused(std::int32_t s) { return (s >= 33 && s <= 36) || s == 40 || (s >= 49 && s <= 51); }
float& axisOf(Math::Vector& v, std::int32_t a) { return a == 0 ? v.x : (a == 1 ? v.y : v.z); }
}  // namespace

ContactLeanControl::ContactLeanControl(std::int32_t owner, SceneActorJointControlHost* host,
                                       animation::PoseJoints* joints)
    : owner_(owner), host_(host), joints_(joints) {
    chest_ = joints_ ? joints_->findJoint("chest_a") : -1;
}

// Switching off also drops a running contact and swing, so neither resumes when the control is
// switched on again.
void ContactLeanControl::setEnabled(bool on) {
    flags = on ? flags | kEnabled : flags & ~(kEnabled | kContact | kSwinging);
}

void ContactLeanControl::reset() {
    weight = targetWeight = 1.0f;
    angle = holdTime = contactTimer = 0.0f;
    flags &= ~(kContact | kSwinging | kLeaning | kRebound);
}

void ContactLeanControl::update(float t) {
    if (!host_ || (host_->objectFlag(30) && host_->isPlayer())) return;
    // Returns before the pose is written, so the lean vanishes at once instead of easing out.
    if (!(flags & kEnabled) || leanPaused(host_->motionState())) {
        flags &= ~(kContact | kSwinging);
        weight = targetWeight = 1.0f;
        angle = holdTime = contactTimer = 0.0f;
        return;
    }
    if (!(flags & kDamped) && state == 1 && !host_->objectFlag(30) && host_->isPlayer()) {
        static bool said = false;
        if (!said) {
            said = true;
            debugPrintf("[ContactLeanControl] no party queries reach the lean yet: no contact is searched\n");
        }
    }
    // With t at 0 the easing steps and timers stand still, but the method runs on so that the
    // current angle is still added to the pose.
    if (flags & kFrozen) t = 0.0f;
    weight += (targetWeight - weight) * 0.2f * t;
    // The push starts once, since object flag 11 bars a second start, and pushing_ remembers that
    // it was started here. It is released in the update after the one in which the timer runs out.
    if (contactTimer > 0.0f) {
        if (!(host_->secondFlags() & 0x10) && !host_->objectFlag(11)) {
            host_->stopTurn();
            host_->setObjectFlag(11, true);
            host_->handPushVector(push);
            host_->setPushWordBit0(true);
            pushing_ = true;
        }
        contactTimer -= t;
    } else if (pushing_) {
        // Only the push this control started is taken back.
        host_->setPushWordBit0(false);
        host_->setObjectFlag(11, false);
        pushing_ = false;
    }
    if ((flags & kContact) && listener) listener->onContact(owner_, target);
    if (host_->motionState() == 3 && host_->isPlayer()) {
        flags &= ~kSwinging;
        holdTime = 0.0f;
    }
    const float L = (flags & kWide) ? 0.43982297f : 0.31415927f;
    // Capped at 1 so that a long step lands on the target instead of overshooting it.
    const float f = std::fmin(1.0f, 0.15f * t);
    const float sign = (flags & kSide) ? 1.0f : -1.0f;
    if ((flags & kContact) && (flags & kSwinging)) {
        // Easing alone never quite reaches L, so the swing ends at 0.9 * L. From 0 with t = 1 each
        // update closes 15 percent of the gap, and the limit is passed on the 15th.
        angle = (1.0f - f) * angle + sign * L * f;
        if (std::fabs(angle) > 0.9f * L) {
            angle = sign * 0.9f * L;
            flags &= ~kSwinging;
        }
    } else if (holdTime > 0.0f) {
        holdTime -= t;
    } else {
        // The way back is five times slower than the swing. A rebound first leans to the opposite
        // side until just under half of L, then clears its flag and decays to 0.
        const float g = 0.2f * f;
        if (flags & kRebound) {
            angle = (1.0f - g) * angle - sign * L * g;
            if (std::fabs(angle) > 0.499f * L && angle * sign < 0.0f) flags &= ~kRebound;
        } else {
            angle *= 1.0f - g;
        }
    }
    if (flags & kDamped)
        angle *= 0.8f;
    else if (flags & kHeld)
        angle = 0.0f;
    animation::JointLocalPose pose;
    if (weight * angle != 0.0f && chest_ >= 0 && joints_ && joints_->readLocalPose(chest_, pose)) {
        pose.angles.y += weight * angle;
        joints_->writeLocalAngles(chest_, pose.angles);
    }
}

// The starting orientation is stored here, so the first update measures only the turn made since
// construction. The second character of the first string picks the axis read and the third
// character of the third string the axis written; shorter strings leave the defaults.
MoveAnimJointControl::MoveAnimJointControl(SceneActorJointControlHost* host, animation::PoseJoints* joints,
                                           const animation::JointExpressionController* expression)
    : host_(host), joints_(joints), expression_(expression) {
    if (host_) reference_ = host_->rootOrientation();
    if (!expression_) return;
    const char* first = expression_->getMovementSubBlock0();
    const char* second = expression_->getMovementSubBlock1();
    const char* third = expression_->getMovementSubBlock2();
    if (first && std::strlen(first) >= 2) sourceAxis = first[1] == 'y' ? 1 : (first[1] == 'z' ? 2 : 0);
    if (third && std::strlen(third) >= 3) targetAxis = third[2] == 'x' ? 0 : (third[2] == 'y' ? 1 : 2);
    if (second && joints_) joint = joints_->findJoint(second);
}

void MoveAnimJointControl::write() {
    if (Math::Vector* offset = joints_ ? joints_->rotationOffset(joint) : nullptr)
        axisOf(*offset, targetAxis) = weight * angle;
}

void MoveAnimJointControl::reset() {
    angle = 0.0f;
    write();
}

void MoveAnimJointControl::update(float t) {
    // Also turns away a NaN step. The reference is not renewed while frozen, so a turn made
    // meanwhile arrives in one piece at the next running update.
    if (!(t > 0.0f) || frozen || !host_) return;
    const Math::Quaternion now = host_->rootOrientation();
    const Math::Quaternion delta = now.multiply(reference_.conjugate());
    reference_ = now;
    Math::Matrix44 m;
    m.makeRotationQuaternion(delta);
    Math::Vector euler;
    m.toEuler(euler);
    const float d = sourceAxis == 0 ? euler.x : (sourceAxis == 1 ? euler.y : euler.z);
    // When disabled, no turn is gathered, but the reference has already moved on and the angle
    // decays below.
    if (enabled && expression_) angle += d * expression_->getMovementValue();
    weight += (targetWeight - weight) * 0.2f * t;
    const std::int32_t state = host_->motionState();
    // With t = 1 the angle loses 20 percent in states 0 and 3 and 10 percent in others. The cap at
    // 1 keeps a long step from flipping its sign.
    float decay = 0.1f * t * ((state == 0 || state == 3) ? 2.0f : 1.0f);
    decay = decay > 1.0f ? 1.0f : decay;
    angle *= 1.0f - decay;
    const float limit = expression_ ? expression_->getTuningAngle() : 1.5707964f;
    angle = angle > limit ? limit : (angle < -limit ? -limit : angle);
    write();
}

}  // namespace vireo::scene
