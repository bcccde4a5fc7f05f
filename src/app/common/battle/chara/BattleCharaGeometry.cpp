// Where a character is and what it reaches: joint matrices and positions, aim points, the
// approach point of an ability, the reach tests that decide whether an action can start, and
// distances corrected by extents. Hit volumes are the scene's: until it gives them, an aim
// point is the character's position and an extent its radius.
#include <app/common/battle/chara/BattleChara.h>
#include <app/common/battle/main/BattleMain.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleAbility.h>
#include <util/lib_gf/Geometry.h>
#include <util/lib_sys/DebugLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>

#include <cmath>

namespace vireo::battle {

namespace {

using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// The hit-volume category masks by aim kind.
constexpr std::int32_t kAimKindMasks[7] = {0, 2, -1, 2, 32, 64, 16};
// Joint number standing for the position at the battle's ground level.
constexpr std::int32_t kGroundJoint = 4097;
// The joint getCameraTargetMatrix reads, and the one setCameraJoint stores for ids outside 1 to
// 206.
constexpr std::int32_t kCameraTargetJoint = 133;
// The name plate's joint when the spec names none.
constexpr std::int32_t kDefaultNamePlateJoint = 132;
// The aim matrix's joint when the character has no aim joint.
constexpr std::int32_t kDefaultAimMatrixJoint = 8;
// Highest joint id that setCameraJoint and setAimJointOverride accept; the lowest is 1.
constexpr std::int32_t kLastAttachJoint = 206;
// Height blend of a part character toward its body for the camera.
constexpr float kPartCameraBlend = 1.0f;
// Slack of the reach test outside the approach flags, and of the forward approach.
constexpr float kReachSlack = 0.25f;
// Used only with flag 10: the distance that must still be left after the character's own extent
// for the target to count as out of reach.
constexpr float kApproachSlack = 0.1f;
constexpr float kApproachFactor = 0.4f;

float length3(const Vector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// Looks a handle up without asking BattleMain about -1. The result can be null, and the callers
// decide what a missing character means for them.
const BattleChara* validChara(std::int32_t h) { return h == -1 ? nullptr : BattleMain::getBattleChara(h); }

// An aim kind outside 0 to 6 gives mask 0 instead of reading past the table.
std::int32_t aimKindMask(std::int32_t aimKind) {
    return aimKind >= 0 && aimKind < 7 ? kAimKindMasks[aimKind] : 0;
}

// Turns an ability into an index of the mask table: ability kind 3 gives aim kind 4 and mask 32,
// ability kind 5 gives aim kind 5 and mask 64. Unbound abilities and other kinds give 0, whose
// mask is 0.
std::int32_t aimKindOfAbility(const db::BattleAbilityInfo& ability) {
    if (!ability.isBound()) return 0;
    const std::uint32_t kind = ability.getKind();
    if (kind == 3 || kind == 14) return 4;
    if (kind >= 4 && kind <= 6) return 5;
    return 0;
}

// A joint's matrix as read (identity when not found) made affine; the ground joint takes the
// field's height.
void settleJointMatrix(Matrix44* out, bool found, std::int32_t joint) {
    if (!found) out->setIdentity();
    out->row[0].w = out->row[1].w = out->row[2].w = 0.0f;
    out->row[3].w = 1.0f;
    // Only the height is replaced. The callers read the whole object's matrix for this joint, so x
    // and z stay those of the character.
    if (joint == kGroundJoint) {
        Matrix44 origin;
        BattleMain::getFieldMatrix(&origin);
        out->row[3].y = origin.row[3].y;
    }
}

}  // namespace

// Node -1 asks for the matrix of the whole object. Without a scene object or a matrix the answer
// is the origin, so the distance tests below treat such a character as standing there.
void BattleChara::getPosition(Vector* out) const {
    Matrix44 m;
    if (sceneObjectHandle == -1 || !battleServices().sceneMatrix(sceneObjectHandle, -1, &m)) {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    *out = m.row[3];
    out->w = 1.0f;
}

// A character with flag 37 has its joints read from its parent's model, except joint 0, which
// stays on its own object. A missing parent falls back to the character itself. Only one step is
// taken: the parent's own flag 37 is not followed.
const BattleChara* BattleChara::modelSource(std::int32_t joint) const {
    if (testFlag(37) == 0 || joint == 0) return this;
    const BattleChara* body = validChara(parentHandle);
    return body != nullptr ? body : this;
}

void BattleChara::getJointMatrix(Matrix44* out, std::int32_t joint) const {
    const BattleChara* source = modelSource(joint);
    // The ground joint is no node of the model, so the whole object is read and settleJointMatrix
    // then sets the height. For a character with flag 37 that object is the parent's.
    const std::int32_t node = joint == kGroundJoint ? -1 : joint;
    const bool found =
        source->sceneObjectHandle != -1 && battleServices().sceneMatrix(source->sceneObjectHandle, node, out);
    settleJointMatrix(out, found, joint);
}

void BattleChara::getJointPosition(Vector* out, std::int32_t joint) const {
    Matrix44 m;
    getJointMatrix(&m, joint);
    *out = m.row[3];
}

void BattleChara::setCameraJoint(std::int32_t joint) {
    // Ids outside the model's attach points mean the battle camera's target point.
    cameraJoint = std::int16_t(joint >= 1 && joint <= kLastAttachJoint ? joint : kCameraTargetJoint);
}

// An id outside 1 to 206, such as 0 or 300, stores 0, which removes the override and lets
// getAimJoint use the spec's joint again.
void BattleChara::setAimJointOverride(std::int32_t joint) {
    aimJointOverride = std::int16_t(joint >= 1 && joint <= kLastAttachJoint ? joint : 0);
}

// The override wins over the spec. A result of 0 means no aim joint, and callers choose their own
// substitute: getAimPosition takes the character's position, getAimMatrix joint 8.
std::int32_t BattleChara::getAimJoint() const {
    if (aimJointOverride != 0) return aimJointOverride;
    return specHandle.isBound() ? std::int32_t(specHandle.getTgElemId0()) : 0;
}

// Reads the camera joint, then adjusts it toward the body when flag 37 is set. It calls itself on
// the parent, so a chain of such characters is followed to its end and must not loop; the test
// against this stops a character that is its own parent.
void BattleChara::getCameraMatrix(Matrix44* out) const {
    getJointMatrix(out, cameraJoint);
    const BattleChara* body = testFlag(37) != 0 ? validChara(parentHandle) : nullptr;
    if (body != nullptr && body != this) {
        Matrix44 b;
        body->getCameraMatrix(&b);
        // Flag 123 takes over the body's whole position. Otherwise only the height changes, and
        // only upward: an own height of 1.0 under a body at 3.0 becomes 3.0 with a blend of 1,
        // while a body lower than the part changes nothing.
        if (testFlag(123) != 0) out->row[3] = b.row[3];
        else if (b.row[3].y > out->row[3].y)
            out->row[3].y = (1.0f - kPartCameraBlend) * out->row[3].y + kPartCameraBlend * b.row[3].y;
    }
    out->row[3].w = 1.0f;
}

// Works like getJointMatrix, with the same source and ground rules, but reads a model joint
// through sceneNodeMatrix. Only the whole object, node -1, still comes from sceneMatrix.
void BattleChara::getJointMatrixAlt(Matrix44* out, std::int32_t joint) const {
    const BattleChara* source = modelSource(joint);
    const std::int32_t node = joint == kGroundJoint ? -1 : joint;
    const bool found = source->sceneObjectHandle != -1 &&
                       (node == -1 ? battleServices().sceneMatrix(source->sceneObjectHandle, -1, out)
                                   : battleServices().sceneNodeMatrix(source->sceneObjectHandle, node, out));
    settleJointMatrix(out, found, joint);
}

void BattleChara::getCameraTargetMatrix(Matrix44* out) const { getJointMatrixAlt(out, kCameraTargetJoint); }

void BattleChara::getAimMatrix(Matrix44* out) const {
    std::int32_t joint = 0;
    // With flag 37 the joint stays 0, which modelSource keeps on the character's own object, so
    // the aim matrix is its own and not the parent's.
    if (testFlag(37) == 0) {
        joint = getAimJoint();
        if (joint == 0) joint = kDefaultAimMatrixJoint;
    }
    getJointMatrix(out, joint);
}

void BattleChara::getAimMatrixPosition(Vector* out) const {
    Matrix44 m;
    getAimMatrix(&m);
    *out = m.row[3];
}

// Answers false without writing to out, so a caller must have its own point to use instead.
bool BattleChara::getAimPointAlt(Vector* out, const Vector& viewer, std::int32_t mask) const {
    (void)out, (void)viewer, (void)mask;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] scene objects offer no hit volumes yet: no aim point\n");
    return false;
}

bool BattleChara::getNamedAimVolume(Vector* out, const FixedName& volume) const {
    (void)out, (void)volume;
    static ::Varn::Kiva::Engine::SaidOnce said;
    if (said.First()) debugPrintf("[battle] scene objects offer no named hit volumes yet\n");
    return false;
}

void BattleChara::getAimPosition(Vector* out) const {
    const std::int32_t joint = getAimJoint();
    if (joint != 0) getJointPosition(out, joint);
    else getPosition(out);
}

// Since this answers false and leaves out untouched, the callers in this code follow it with
// getPosition on the target and measure to that.
bool BattleChara::getAimPointFrom(Vector* out, const Vector& viewer, std::int32_t mask) const {
    (void)viewer, (void)mask;
    // The scene gives no hit volumes yet: there is no nearest point to offer.
    (void)out;
    return false;
}

void BattleChara::getTargetAimPoint(Vector* out, const db::BattleAbilityInfo& ability, std::int32_t target) const {
    getApproachPoint(out, ability, target, kApproachFactor);
}

// Gives the point on the target that an ability is measured to. Without a target it writes the
// character's own position and returns false, so a caller that ignores the result sees a distance
// of zero.
bool BattleChara::getApproachPoint(Vector* out, const db::BattleAbilityInfo& ability, std::int32_t target,
                                   float factor) const {
    (void)factor;  // the placement profile's height comes with the scene actor
    const BattleChara* t = validChara(target);
    if (t == nullptr) {
        getPosition(out);
        return false;
    }
    const std::uint32_t kind = ability.isBound() ? ability.getKind() : 0;
    const std::int32_t mask = kind == 4 || kind == 5 ? 64 : 32;
    Vector own;
    getPosition(&own);
    if (!t->getAimPointFrom(out, own, mask)) t->getPosition(out);
    return true;
}

void BattleChara::getApproachDistances(float* nearDistance, float* farDistance, const db::BattleAbilityInfo& ability,
                                       std::int32_t target) const {
    *nearDistance = ability.getDistanceMin();
    *farDistance = ability.getDistanceMax();
    const BattleChara* t = validChara(target);
    // The plain distances are already stored by now, so both outputs are set on this early return
    // too.
    if (ability.getYRangeCheckType() != 3 || t == nullptr) return;
    Vector a, b;
    getPosition(&a);
    t->getPosition(&b);
    const float dx = b.x - a.x, dz = b.z - a.z;
    const float len = std::sqrt(dx * dx + dz * dz);
    // Keeps the divisions below from dividing by zero when the two stand on the same vertical
    // line.
    if (len == 0.0f) return;
    // The horizontal length of the normalised vector: 1 within float precision.
    const float unit = std::sqrt((dx / len) * (dx / len) + (dz / len) * (dz / len));
    *nearDistance *= unit;
    *farDistance *= unit;
}

// Tests a point against the ability's height rule. A missing or dead target, the character itself
// or an unbound ability leaves nothing to check and passes.
bool BattleChara::isInVerticalReach(const Vector& point, const db::BattleAbilityInfo& ability,
                                    std::int32_t target) const {
    const BattleChara* t = validChara(target);
    if (t == nullptr || t->isDead() || t == this || !ability.isBound()) return true;
    Vector own;
    getPosition(&own);
    const Vector d(point.x - own.x, point.y - own.y, point.z - own.z, 0.0f);
    // Types 0 and 2 have only an upper limit, so a point far below passes. Type 1 has both limits:
    // from -1 to 2, a height of 1.5 passes and 2.5 fails. Type 3 ignores height as such and checks
    // the straight distance. An unlisted type fails.
    switch (ability.getYRangeCheckType()) {
    case 0: return d.y <= ability.getYDistanceMax();
    case 1: return ability.getYDistanceMin() <= d.y && d.y <= ability.getYDistanceMax();
    case 2: return d.y <= ability.getMaxJumpHeight();
    case 3: {
        const float len = length3(d);
        return ability.getDistanceMin() <= len && len <= ability.getDistanceMax();
    }
    default: return false;
    }
}

// Like isInVerticalReach, but measured to the target's approach point. A dead target is still
// tested here and does not pass automatically.
bool BattleChara::isTargetInReach(const db::BattleAbilityInfo& ability, std::int32_t target, bool ownHeight) const {
    const BattleChara* t = validChara(target);
    if (t == nullptr || t == this || !ability.isBound()) return true;
    Vector p, own;
    getApproachPoint(&p, ability, target, kApproachFactor);
    getPosition(&own);
    const Vector d(p.x - own.x, p.y - own.y, p.z - own.z, 0.0f);
    switch (ability.getYRangeCheckType()) {
    case 0: return d.y <= ability.getYDistanceMax();
    case 3: {
        const float len = length3(d);
        return ability.getDistanceMin() <= len && len <= ability.getDistanceMax();
    }
    case 1:
    case 2:
        // For types 1 and 2, ownHeight swaps the ability's limits for the character's own body:
        // with a half height of 0.9 the point must lie between 0 and 1.8 above its position.
        if (ownHeight) return 0.0f <= d.y && d.y <= 2.0f * battleServices().actorHalfHeight(sceneObjectHandle);
        return ability.getYDistanceMin() <= d.y && d.y <= ability.getYDistanceMax();
    default: return false;
    }
}

bool BattleChara::isOutOfReach(const db::BattleAbilityInfo& ability, std::int32_t target) const {
    const BattleChara* t = validChara(target);
    // A missing target or the character itself is not out of reach, which agrees with
    // isTargetInReach passing them.
    if (t == nullptr || t == this) return false;
    float nearDistance = 0.0f, farDistance = 0.0f;
    getApproachDistances(&nearDistance, &farDistance, ability, target);
    Vector own, p;
    getPosition(&own);
    if (!t->getAimPointFrom(&p, own, aimKindMask(aimKindOfAbility(ability)))) t->getPosition(&p);
    const float dist = length3(Vector(p.x - own.x, p.y - own.y, p.z - own.z, 0.0f));
    // Flag 10 checks only the far side and flag 11 only the near side, and flag 10 wins when both
    // are set. With neither, both sides get the slack: distances from 1 to 4 accept 0.75 to 4.25.
    if (testFlag(10) != 0) return dist > farDistance && dist - getExtentToward(p) > kApproachSlack;
    if (testFlag(11) != 0) return nearDistance > dist;
    return dist < nearDistance - kReachSlack || dist > farDistance + kReachSlack;
}

// Distance from the character's position to the target's surface; only the target's extent is
// taken off. At 5 apart with an extent of 1.2 the answer is 3.8. Overlap and a missing target both
// give 0, so 0 does not prove that there is a target.
float BattleChara::distanceTo(std::int32_t target, std::int32_t aimKind) const {
    const BattleChara* t = validChara(target);
    if (t == nullptr) return 0.0f;
    Vector own, p;
    getPosition(&own);
    if (!t->getAimPointFrom(&p, own, aimKindMask(aimKind))) t->getPosition(&p);
    const float d = length3(Vector(p.x - own.x, p.y - own.y, p.z - own.z, 0.0f)) - t->getExtentToward(own);
    return d > 0.0f ? d : 0.0f;
}

// Gap between the two surfaces on the ground plane: height is ignored and both extents are taken
// off. Offsets of 3 and 4 make 5, and extents of 1 and 0.5 leave 3.5. A missing target gives 0
// here as well.
float BattleChara::horizontalGapTo(std::int32_t target, std::int32_t aimKind) const {
    const BattleChara* t = validChara(target);
    if (t == nullptr) return 0.0f;
    Vector own, p;
    getPosition(&own);
    if (!t->getAimPointFrom(&p, own, aimKindMask(aimKind))) t->getPosition(&p);
    const float dx = p.x - own.x, dz = p.z - own.z;
    const float d = std::sqrt(dx * dx + dz * dz) - t->getExtentToward(own) - getExtentToward(p);
    return d > 0.0f ? d : 0.0f;
}

bool BattleChara::isLockTargetInAttackRange() const {
    const BattleChara* acting = validChara(actionTarget);
    // An action aimed at someone who is not hostile rules the attack out before the lock target is
    // looked at. No action target at all does not.
    if (acting != nullptr && !isHostileTo(actionTarget)) return false;
    const BattleChara* t = validChara(lockTarget);
    if (t == nullptr) return false;
    // The attack length comes from the opponent's spec for a player character and from the
    // character's own spec otherwise.
    const BattleChara& measured = isPlayerGroup() ? *t : *this;
    // The reader gives 3.0 for a length that is not positive.
    const float length = measured.specHandle.isBound() ? measured.specHandle.getAtkLen() : 3.0f;
    // The battle-area probe passes everywhere until the stage gives a battle area.
    return horizontalGapTo(lockTarget, 0) < length;
}

void BattleChara::getGlobalMatrix(Matrix44* out) const {
    if (sceneObjectHandle == -1 || !battleServices().sceneMatrix(sceneObjectHandle, -1, out)) out->setIdentity();
}

// Reads the object's pending global matrix, where getGlobalMatrix reads the one from sceneMatrix;
// both give the identity when there is nothing to read.
void BattleChara::getPendingMatrix(Matrix44* out) const {
    if (sceneObjectHandle == -1 || !battleServices().pendingGlobalSceneMatrix(sceneObjectHandle, out)) out->setIdentity();
}

// Returns true in every case, even when getGlobalMatrix fell back to the identity. Only the height
// is changed to the field's.
bool BattleChara::getGroundedMatrix(Matrix44* out) const {
    getGlobalMatrix(out);
    Matrix44 field;
    BattleMain::getFieldMatrix(&field);
    out->row[3].y = field.row[3].y;
    return true;
}

void BattleChara::getGroundedPosition(Vector* out) const {
    Matrix44 m;
    getGroundedMatrix(&m);
    *out = m.row[3];
}

float BattleChara::getHeight() const {
    return sceneObjectHandle == -1 ? 0.0f : 2.0f * battleServices().actorHalfHeight(sceneObjectHandle);
}

void BattleChara::getTopPosition(Vector* out) const {
    getPosition(out);
    // The position counts as the bottom of the body, so the full height is added; without a scene
    // object the height is 0.
    out->y += getHeight();
}

// Expresses the stored placement relative to the reference. The inverse is the rigid one, so the
// reference should hold only rotation and translation.
void BattleChara::setRelativePlacement(const Matrix44& reference) {
    Matrix44 inverse;
    reference.inverseRigid(inverse);
    // The placement first, then into the reference's frame.
    inverse.multiply(relativePlacement, placement);
}

std::int32_t BattleChara::getNamePlateJoint() const {
    const std::int32_t joint = specHandle.isBound() ? std::int32_t(specHandle.getNameElemId()) : 0;
    return joint != 0 ? joint : kDefaultNamePlateJoint;
}

void BattleChara::getNamePlatePosition(Vector* out) const {
    getJointPosition(out, getNamePlateJoint());
    out->w = 1.0f;
}

void BattleChara::getTargetGlobalMatrix(Matrix44* out) const {
    const BattleChara* t = validChara(getTargetHandle());
    (t != nullptr && !t->isDead() ? t : this)->getGlobalMatrix(out);
}

// The height difference is dropped. A missing target gives a zero direction, which a caller must
// not normalise.
void BattleChara::getHorizontalVectorTo(Vector* out, std::int32_t target) const {
    const BattleChara* t = validChara(target);
    Vector own, other;
    getPosition(&own);
    if (t != nullptr) t->getPosition(&other);
    else other = own;
    *out = Vector(other.x - own.x, 0.0f, other.z - own.z, 1.0f);
}

float BattleChara::getAngleToLive(std::int32_t target) const {
    const BattleChara* t = validChara(target);
    if (t == nullptr || t->isDead() || t == this) return 0.0f;
    Matrix44 own, other;
    getGlobalMatrix(&own);
    t->getGlobalMatrix(&other);
    const Vector d(other.row[3].x - own.row[3].x, other.row[3].y - own.row[3].y, other.row[3].z - own.row[3].z,
                   other.row[3].w - own.row[3].w);
    // The limit is on the squared length, so a separation of 0.01 or less has no usable direction
    // and the angle is 0.
    if (d.x * d.x + d.y * d.y + d.z * d.z + d.w * d.w <= 0.0001f) return 0.0f;
    // Measured on the ground plane against the character's own forward row.
    return Gf::signedAngleXZ(d, own.row[2]);
}

// Picks the character's current target when other is hostile, and the character itself when it is
// not; other itself is never returned.
std::int32_t BattleChara::getTargetForHostility(std::int32_t other) const {
    return isHostileTo(other) ? getTargetHandle() : handle();
}

// The overloads from here on look the ability up by name and pass it on. An unknown name returns
// false and leaves the outputs unwritten.
bool BattleChara::getApproachPoint(Vector* out, const FixedName& name, std::int32_t target, float factor) const {
    db::BattleAbilityInfo ability;
    return ability.assign(name) && getApproachPoint(out, ability, target, factor);
}

bool BattleChara::getApproachDistances(float* nearDistance, float* farDistance, const FixedName& name,
                                       std::int32_t target) const {
    db::BattleAbilityInfo ability;
    if (!ability.assign(name)) return false;
    getApproachDistances(nearDistance, farDistance, ability, target);
    return true;
}

bool BattleChara::isInVerticalReach(const Vector& point, const FixedName& name, std::int32_t target) const {
    db::BattleAbilityInfo ability;
    // An unknown name fails here, although the overload taking an ability passes an unbound one.
    return ability.assign(name) && isInVerticalReach(point, ability, target);
}

bool BattleChara::isTargetInReach(const FixedName& name, std::int32_t target, bool ownHeight) const {
    db::BattleAbilityInfo ability;
    return ability.assign(name) && isTargetInReach(ability, target, ownHeight);
}

bool BattleChara::isOutOfReach(const FixedName& name, std::int32_t target) const {
    db::BattleAbilityInfo ability;
    // An unknown name answers false here and in isTargetInReach, so the two are not opposites:
    // false does not mean that the target can be reached.
    return ability.assign(name) && isOutOfReach(ability, target);
}

bool BattleChara::needsTurn(const FixedName& name, std::int32_t target, float tolerance) const {
    db::BattleAbilityInfo ability;
    return ability.assign(name) && needsTurn(ability, target, tolerance);
}

}  // namespace vireo::battle
