/*
 * Adds small procedural turns and placements to an actor's joints, each control stepped by its own
 * update and reaching the actor through a host interface. For the lean, search picks a character
 * and calls start, which releases the old target, sets lean flags on both sides and may load a
 * push into the other's control; update then plays swing, hold and return from those flags. The
 * turning control feeds the change of root orientation into a decaying angle. The ground control
 * casts rays on its turn frames and smooths the stored results on every update with elapsed time.
 */
#include <app/common/scene/action/SceneActorModelJointControls.h>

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

void ContactLeanControl::setEnabled(bool on) {
    flags = on ? flags | kEnabled : flags & ~(kEnabled | kContact | kSwinging);
}

void ContactLeanControl::reset() {
    weight = targetWeight = 1.0f;
    angle = holdTime = contactTimer = 0.0f;
    flags &= ~(kContact | kSwinging | kLeaning | kRebound);
}

// holdTime starts to run down only once the swing is over. Switching off leaves it as it is, so a
// lean cut short in mid-swing stays at its angle for up to 15 frames before it comes back.
void ContactLeanControl::setContactSwing(bool on) {
    if (on) {
        flags |= kContact | kSwinging;
        holdTime = 15.0f;
    } else {
        flags &= ~(kContact | kSwinging);
    }
}

void ContactLeanControl::setContactSide(bool side) {
    flags &= ~kWide;
    flags = side ? flags | kSide : flags & ~kSide;
}

void ContactLeanControl::search() {
    if (!host_->isPlayer() || (flags & kSwinging)) return;
    const std::int32_t motion = host_->motionState();
    // Standing where she stood: nobody is touched.
    const bool still = motion == 0 && !host_->hasMoved();
    const std::int32_t candidate = still ? -1 : host_->nearestPartyMember();
    // A candidate of -1 makes start end the present contact. A different candidate starts without
    // waiting, the same one again only when contactTimer has run out.
    if (motion != 32769 && (candidate != target || contactTimer <= 0.0f)) start(candidate, true);
}

void ContactLeanControl::start(std::int32_t next, bool withPush) {
    // While the present target is in motion state 32769 the switch is refused and the old contact
    // stays as it is.
    if (!host_ || host_->motionStateOf(target) == 32769) return;
    flags &= ~(kContact | kLeaning | kSwinging);
    startWord = 0;
    if (target != -1) {
        // The old target has to be released while target still names it: its lean loses the
        // contact, state 1 lets it search again, and its own listener is told.
        if (ContactLeanControl* previous = host_->contactLeanOf(target)) {
            previous->setContactSwing(false);
            previous->state = 1;
            if (previous->listener) previous->listener->onContactEnded(owner_, target);
        }
    }
    if (gazeA != -1) host_->removeGaze(owner_, gazeA);
    gazeA = -1;
    target = next;
    if (next == -1) return;
    flags |= kContact | kSwinging;
    holdTime = 15.0f;
    if (gazeB != -1) host_->removeGaze(owner_, gazeB);
    gazeB = host_->addGaze(owner_, next);
    host_->addGaze(next, owner_);
    Math::Matrix44 own, other;
    float ownRadius = 0.0f, otherRadius = 0.0f;
    const bool placed = host_->placementOf(owner_, own, ownRadius) && host_->placementOf(next, other, otherRadius);
    const Math::Vector ownAt = own.row[3], otherAt = other.row[3];
    const float dx = otherAt.x - ownAt.x, dy = otherAt.y - ownAt.y, dz = otherAt.z - ownAt.z;
    if (placed && host_->hasEngineActor(next)) {
        // The owner's own x axis: which side of her the target stands.
        const float side = dx * own.row[0].x + dy * own.row[0].y + dz * own.row[0].z;
        flags = side > 0.0f ? flags | kSide : flags & ~kSide;
        flags &= ~kRebound;
    }
    // With a target in such a state only this side swings: its contact flags are already set, and
    // the target is neither stopped, pushed nor leaned.
    if (host_->motionStateOf(next) >= 0x20000) return;
    flags |= kLeaning;
    ContactLeanControl* touched = host_->contactLeanOf(next);
    const float d = std::sqrt(dx * dx + dz * dz);
    const float reach = 2.4f * ownRadius + otherRadius;
    // The distance is flat, without height. With radii of 0.5 each the reach is 1.7; at d = 1.3
    // the overlap is 0.4 and contactTimer becomes 0.4 / 0.04 = 10 frames. Two actors on one spot
    // give no direction, so they are not pushed.
    if (placed && d > 1e-6f && reach > d) {
        host_->stopMove(next);
        if (withPush && touched) {
            touched->push = Math::Vector{0.04f * dx, 0.04f * dy, 0.04f * dz, 1.0f};
            touched->contactTimer = (reach - d) / 0.04f;
        }
        if (touched && !touched->contactActive() && touched->listener) {
            touched->target = owner_;
            touched->listener->onOverlap(owner_, next, reach - d);
        }
    }
    // A character already in a contact keeps its own side and swing. The overlap notice has to
    // come before this, since setContactSwing makes contactActive true.
    if (touched && !touched->contactActive()) {
        touched->setContactSide((flags & kSide) != 0);
        touched->setContactSwing(true);
        touched->state = 0;  // touched: it no longer searches
    }
}

void ContactLeanControl::update(float t) {
    if (!host_ || (host_->objectFlag(30) && host_->isPlayer())) return;
    if (!(flags & kEnabled) || leanPaused(host_->motionState())) {
        flags &= ~(kContact | kSwinging);
        weight = targetWeight = 1.0f;
        angle = holdTime = contactTimer = 0.0f;
        return;
    }
    if (!(flags & kDamped) && state == 1 && !host_->objectFlag(30)) search();
    if (flags & kFrozen) t = 0.0f;
    weight += (targetWeight - weight) * 0.2f * t;
    if (contactTimer > 0.0f) {
        // Setting flag 11 makes this block run once per push. If the flag was already set
        // elsewhere, the timer runs down without a push from this control.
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
    // The full lean is 18 degrees, or 25.2 with kWide, and f is the share of the way covered in
    // this step. The cap at 1 keeps a long step from swinging past the goal.
    const float L = (flags & kWide) ? 0.43982297f : 0.31415927f;
    const float f = std::fmin(1.0f, 0.15f * t);
    const float sign = (flags & kSide) ? 1.0f : -1.0f;
    if ((flags & kContact) && (flags & kSwinging)) {
        angle = (1.0f - f) * angle + sign * L * f;
        // Closing in by a share each step never quite arrives, so 0.9 L ends the swing. At t = 1
        // the share is 0.15; from angle 0 the 15th step passes the mark (1 - 0.85^15 = 0.913), the
        // angle is set to 0.9 L and the hold begins.
        if (std::fabs(angle) > 0.9f * L) {
            angle = sign * 0.9f * L;
            flags &= ~kSwinging;
        }
    } else if (holdTime > 0.0f) {
        holdTime -= t;
    } else {
        // The way back runs at a fifth of the swing's rate: at t = 1 the angle loses 3 percent a
        // step. With kRebound it first heads for the opposite lean and drops the flag just short
        // of half of L.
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

MoveAnimJointControl::MoveAnimJointControl(SceneActorJointControlHost* host, animation::PoseJoints* joints,
                                           const animation::JointExpressionController* expression)
    : host_(host), joints_(joints), expression_(expression) {
    if (host_) reference_ = host_->rootOrientation();
    if (!expression_) return;
    const char* first = expression_->getMovementSubBlock0();
    const char* second = expression_->getMovementSubBlock1();
    const char* third = expression_->getMovementSubBlock2();
    // The axis letter is the second character here and the third on the next line, so a first name
    // "ry" gives sourceAxis 1. Names too short to hold the letter leave the default axes.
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
    if (!(t > 0.0f) || frozen || !host_) return;
    const Math::Quaternion now = host_->rootOrientation();
    // The conjugate undoes the last stored orientation, leaving only the turn made since.
    // reference_ moves on even while the control is disabled, so enabling it brings in no old
    // turning; a frozen control returned above and keeps its reference.
    const Math::Quaternion delta = now.multiply(reference_.conjugate());
    reference_ = now;
    Math::Matrix44 m;
    m.makeRotationQuaternion(delta);
    Math::Vector euler;
    m.toEuler(euler);
    const float d = sourceAxis == 0 ? euler.x : (sourceAxis == 1 ? euler.y : euler.z);
    if (enabled && expression_) angle += d * expression_->getMovementValue();
    weight += (targetWeight - weight) * 0.2f * t;
    const std::int32_t state = host_->motionState();
    // The angle falls back by a tenth per frame, or a fifth in motion states 0 and 3: at t = 1,
    // 0.5 becomes 0.45 or 0.4. Capped at 1, a long step ends at zero instead of changing sign.
    float decay = 0.1f * t * ((state == 0 || state == 3) ? 2.0f : 1.0f);
    decay = decay > 1.0f ? 1.0f : decay;
    angle *= 1.0f - decay;
    const float limit = expression_ ? expression_->getTuningAngle() : 1.5707964f;
    angle = angle > limit ? limit : (angle < -limit ? -limit : angle);
    write();
}

// ---- Ground joint pairs ----

namespace {
constexpr const char* kPairNames[GroundJointPairControl::kPairs][2] = {{"L_physics_glF", "L_const_glF"},
                                                                       {"L_physics_glR", "L_const_glR"},
                                                                       {"R_physics_glF", "R_const_glF"},
                                                                       {"R_physics_glR", "R_const_glR"}};
// The rotation turning the up axis onto a unit normal.
Math::Quaternion upOnto(const Math::Vector& n) {
    const float d = n.y;  // up . n
    if (d > 0.999999f) return Math::Quaternion{};
    if (d < -0.999999f) return Math::Quaternion{1, 0, 0, 0};
    const float s = std::sqrt(2.0f + 2.0f * d);
    // up x n = (n.z, 0, -n.x) over s, and s / 2.
    return Math::Quaternion{n.z / s, 0.0f, -n.x / s, s / 2.0f};
}
}  // namespace

GroundJointPairControl::GroundJointPairControl(GroundJointPairHost* host, animation::GroundRays* rays)
    : host_(host), rays_(rays) {
    if (!host_) return;
    slot_ = host_->frameCount();
    for (int i = 0; i < kPairs; ++i) {
        joints_[i] = host_->findJoint(kPairNames[i][0]);
        joints_[kPairs + i] = host_->findJoint(kPairNames[i][1]);
        if (joints_[i] >= 0 && joints_[kPairs + i] >= 0) host_->markJointDriven(joints_[i]);
    }
}

// One joint of a pair is enough here, while update skips a pair that lacks either.
bool GroundJointPairControl::wanted(const GroundJointPairHost& host) {
    for (const auto& pair : kPairNames)
        if (host.findJoint(pair[0]) < 0 && host.findJoint(pair[1]) < 0) return false;
    return true;
}

void GroundJointPairControl::update(float t) {
    if (!enabled || !host_ || !host_->hasActor()) return;
    std::int32_t interval = 0;
    float offset = 0.0f;
    if (!host_->everyFrame()) {
        const std::uint8_t c = host_->updateClass();
        // Bits are tested from the longest interval down, so a class of 0x12 takes 30 frames, not
        // 3. The two longest intervals also raise the joints by the offset; interval 0 casts on
        // every update.
        if (c & 0x21) {
            interval = 60;
            offset = 0.5f;
        } else if (c & 0x10) {
            interval = 30;
            offset = 0.25f;
        } else if (c & 0x08) {
            interval = 10;
        } else if (c & 0x02) {
            interval = 3;
        }
    }
    const bool updateFrame = interval == 0 || host_->turnFrame(slot_, interval);
    const float root = host_->rootHeight();
    for (int i = 0; i < kPairs; ++i) {
        const std::int32_t physics = joints_[i], constraint = joints_[kPairs + i];
        if (physics < 0 || constraint < 0) continue;
        host_->markJointDriven(physics);
        Math::Matrix44 at;
        if (!host_->jointWorldMatrix(constraint, at)) continue;
        if (updateFrame && rays_) {
            const Math::Vector from{at[3].x, at[3].y + 10.0f, at[3].z, 1.0f};
            Math::Vector hit, normal;
            if (rays_->castRay(from, Math::Vector{from.x, from.y - 50.0f, from.z, 1.0f}, hit, normal)) {
                // Stored relative to the root, so the joint follows the root's height between ray
                // frames. A ray that misses leaves the last height and tilt in force.
                raw_[i] = hit.y - root;
                target_[i] = upOnto(normal);
            }
        }
        if (t > 0.0f) {
            // The steps count calls, not time: with raw 1, no offset and a start of 0 the height
            // goes 0.2, then 0.36. At t = 0 nothing is smoothed, but the joint is still placed
            // below.
            smoothed_[i] = 0.2f * (raw_[i] + offset) + 0.8f * smoothed_[i];
            current_[i] = Math::Quaternion::slerp(current_[i], target_[i], 0.7f);
        }
        Math::Matrix44 placed;
        Math::Matrix44::makeFromQuaternionTranslation(placed, current_[i],
                                                      Math::Vector{at[3].x, root + smoothed_[i], at[3].z, 1.0f});
        host_->setJointWorldMatrix(physics, placed);
    }
}

}  // namespace vireo::scene
