// The MineSP1 program: the hold beside the owner, the launch, the growing pull toward the
// destination, the coasting of motion mode 1 and the two ends of the flight.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlMineSP1.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/Geometry.h>
#include <util/lib_gf/Intersect.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {
// Moves one damage source through three phases held in state: the first update only reads the
// parameters and places the source, later ones move it, and state 2 makes update return at once.
// Until launched is set, the position is rebuilt from the owner's matrix in each update. After
// that the motion lives in velocity, into which the pull toward the destination is folded step by
// step. The destination is worked out again in each flight step, so the path follows a moving
// target. Delay, pull and time limit share the same slowed clock.
constexpr const char* kKind = "MineSP1";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

using magic::dot;
// The w of 0 marks a direction, so callers that store the result in a field with w 1 set it
// themselves.
Vector unit(const Vector& v) {
    Vector u;
    v.normalize3(u);
    return Vector(u.x, u.y, u.z, 0.0f);
}
Vector turned(const Vector& v, float degrees, const Vector& axis) {
    const Quaternion q = Quaternion::fromAxisAngle(Varn::Kiva::Engine::Math::wrapAngle(degrees * magic::kDegree), axis);
    return q.rotateVector(v);
}
}  // namespace

IBattleMagicControl* BattleMagicControlMineSP1::create() { return new BattleMagicControlMineSP1(); }

// Runs once, from the first update, and uses up that update without moving the source. The flight
// fields at the end are reset only when the placing succeeds.
void BattleMagicControlMineSP1::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    Matrix44 pending;
    magic::readPending(object, pending);
    launchSpeed = float(p[0]);
    // The three pull values are given in tenths: 25 becomes 2.5.
    pullSpeed = float(p[1]) * 0.1f;
    pullAcceleration = float(p[2]) * 0.1f;
    pullJerk = float(p[3]) * 0.1f;
    pitchUp = Gf::wrapDegreesByTurns(float(p[4]) + (p[5] != 0 ? magic::drawIn(0.0f, float(p[5])) : 0.0f));
    roll = float(p[6]);
    // The spread is centred on the base roll: with p[7] 40 and a draw of 0.25 the roll changes by
    // 10 - 20 = -10 degrees.
    if (p[7] != 0) roll += Gf::randomFloat() * float(p[7]) - float(p[7]) / 2.0f;
    // Times are given in sixtieths of a second, so 30 is a delay of 0.5 seconds.
    launchDelay = float(p[8]) / 60.0f;
    timeLimit = float(p[14]) / 60.0f;
    holdOffset = Vector(0, 0, 0, 1);
    // The hold point lies p[9] hundredths from the carrier along its y axis, swung about its z
    // axis by p[10] degrees. A p[9] of 0 holds the source at the carrier itself, whatever p[10]
    // is.
    if (p[9] != 0) {
        holdOffset = Vector(0, float(p[9]) / 100.0f, 0, 1);
        if (p[10] != 0) holdOffset = turned(holdOffset, float(p[10]), Vector(0, 0, 1, 0));
        holdOffset.w = 1.0f;
    }
    localOffset = Vector(0, 0, float(p[12]) / 100.0f, 1);
    if (p[13] != 0) {
        // One draw sets the bound j shared by the three axes, then each axis draws within it. With
        // p[13] 50 and a draw of 0.4, each axis moves by at most 0.2.
        const float j = Gf::randomFloat() * float(p[13]) / 100.0f;
        localOffset.x += magic::drawIn(-j, j);
        localOffset.y += magic::drawIn(-j, j);
        localOffset.z += magic::drawIn(-j, j);
    }
    // p[15] is read by decimal digits: 110 gives motion mode 1 and addOwnerFacing 1. A bad mode is
    // reported but kept, and flies like mode 0 because update tests only for 1.
    motionMode = p[15] / 100 % 10;
    if (motionMode < 0 || motionMode > 1) magic::report(kKind, 19, "BattleMagicControlMineSP1：不正な動作モード");
    addOwnerFacing = p[15] / 10 % 10 != 0 ? 1 : 0;
    velocity = Vector(0, 0, 0, 1);
    const std::int32_t target = control->targetHandle();
    if (control->isCharaLive(target)) {
        Vector f = control->charaLookAhead(target, 1.0f);
        // With no look-ahead there is nothing to normalise, so the forward row of the target's
        // matrix gives the facing.
        if (f.x == 0.0f && f.y == 0.0f && f.z == 0.0f) {
            Matrix44 t;
            battleServices().sceneMatrix(control->charaSceneObject(target), -1, &t);
            f = t.row[2];
        }
        targetFacing = unit(f);
        targetFacing.w = 1.0f;
    } else {
        magic::report(kKind, 14, "BattleMagicControlMineSP1：targetHandle.isNull()");
    }
    Vector held;
    pending.transformPoint(held, holdOffset);
    pending.row[3] = Vector(held.x, held.y, held.z, 1.0f);
    if (!magic::place(kKind, object, pending, state)) return;
    matrix = pending;
    stopped = 0;
    elapsed = 0.0f;
    launched = coasting = 0;
}

// Returns false and leaves out untouched when there is no target; the flight then goes on without
// pull or sphere test.
bool BattleMagicControlMineSP1::updateDestination(BattleDamageSourceControl* control, Vector& out) {
    const std::int32_t target = control->targetHandle();
    if (target == -1) return false;
    control->getAimPosition(out, target);
    if (localOffset.x == 0.0f && localOffset.y == 0.0f && localOffset.z == 0.0f) return true;
    const Vector ahead = control->charaLookAhead(target, 1.0f);
    const float squared = dot(ahead, ahead);
    // A look-ahead of zero or longer than 100 keeps the last targetFacing, so the offset does not
    // jump. For (3, 0, 4) the square is 25 and the facing becomes (0.6, 0, 0.8).
    if (squared <= 10000.0f && squared != 0.0f) {
        targetFacing = unit(ahead);
        targetFacing.w = 1.0f;
    }
    const Vector o = magic::turnFromForward(localOffset, targetFacing);
    out = Vector(out.x + o.x, out.y + o.y, out.z + o.z, 1.0f);
    return true;
}

std::int32_t BattleMagicControlMineSP1::update(BattleDamageSourceControl* control, std::int32_t object,
                                               std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    const float s = programSlowFactor(affectedByDurask != 0) * float(stepMs) / 1000.0f;
    // The flight step divides by s, so a step of no time must leave here.
    if (s == 0.0f) return 0;
    elapsed += s;
    magic::readPending(object, matrix);
    Matrix44 carrier;
    const std::int32_t ownerObject = control->charaSceneObject(control->ownerHandle());
    const std::int32_t element = control->dependElement();
    // An element of 0 is passed on as -1, the value also used below for the owner's own matrix.
    battleServices().sceneMatrix(ownerObject, element != 0 ? element : -1, &carrier);
    // There is no return after the launch, so the first flight step happens in this same update,
    // starting from the current position.
    if (launched == 0 && elapsed >= launchDelay) {
        const Vector forward = unit(carrier.row[2]);
        Vector f = forward;
        if (pitchUp != 0.0f) {
            const Vector right = unit(carrier.row[0]);
            // The tilt comes first and the roll then turns about the untilted forward axis. With
            // pitchUp 30 and roll 90 the direction stays 30 degrees off forward but swings a
            // quarter turn round it. Without tilt the roll changes nothing.
            f = turned(f, pitchUp, Vector(-right.x, -right.y, -right.z, 0.0f));
        }
        if (roll != 0.0f) f = turned(f, roll, forward);
        f = unit(f);
        velocity = Vector(f.x * launchSpeed, f.y * launchSpeed, f.z * launchSpeed, 1.0f);
        if (addOwnerFacing != 0) {
            const Vector a = control->charaLookAhead(control->ownerHandle(), 1.0f);
            velocity = Vector(velocity.x + a.x, velocity.y + a.y, velocity.z + a.z, 1.0f);
        }
        launched = 1;
    }
    Matrix44 next = matrix;
    if (launched == 0) {
        Vector held;
        // Only the position follows the carrier; the rotation rows stay as they were read.
        carrier.transformPoint(held, holdOffset);
        next.row[3] = Vector(held.x, held.y, held.z, 1.0f);
        magic::place(kKind, object, next, state);
        return 0;
    }
    // Reached only after the launch, so the pull does not build up during the hold. The order
    // matters: with acceleration 1, jerk 2, speed 0 and s 0.5, the acceleration becomes 2 and the
    // speed 1.
    pullAcceleration += pullJerk * s;
    pullSpeed += pullAcceleration * s;
    Vector destination;
    const bool hasDestination = updateDestination(control, destination);
    const Vector position = matrix.row[3];
    Vector pull(0, 0, 0, 0);
    if (hasDestination) {
        const Vector d(destination.x - position.x, destination.y - position.y, destination.z - position.z, 0.0f);
        const float l = std::sqrt(dot(d, d));
        // A pull speed not above 0 pulls nothing: its square root would be NaN.
        if (l != 0.0f && pullSpeed > 0.0f) {
            // The pull has length sqrt(pullSpeed / l) * s, so it strengthens as the source comes
            // closer. With pullSpeed 8, l 2 and s 0.1, k is 0.1 and the pull is 0.2 long.
            const float k = std::sqrt(pullSpeed / l) * s / l;
            pull = Vector(d.x * k, d.y * k, d.z * k, 0.0f);
        }
    }
    const Vector m(velocity.x * s + pull.x, velocity.y * s + pull.y, velocity.z * s + pull.z, 0.0f);
    // Turning the whole move back into a velocity keeps this step's pull for the following steps.
    velocity = Vector(m.x / s, m.y / s, m.z / s, 1.0f);
    const Vector now(position.x + m.x, position.y + m.y, position.z + m.z, 1.0f);
    bool end = false;
    if (hasDestination) {
        Vector hit, normal;
        // Testing the segment rather than the new point catches a step that passes right through
        // the sphere.
        if (Gf::intersectSegmentSphere(hit, normal, position, now, destination, control->obstacleSizeX())) end = true;
        if (motionMode == 1 && coasting == 0) {
            Matrix44 owner;
            battleServices().sceneMatrix(ownerObject, -1, &owner);
            const Vector ownerPosition = owner.row[3];
            const Vector fromOwner(ownerPosition.x - destination.x, ownerPosition.y - destination.y,
                                   ownerPosition.z - destination.z, 0.0f);
            const Vector fromNew(now.x - destination.x, now.y - destination.y, now.z - destination.z, 0.0f);
            // True when the source is beyond the destination as seen from the owner and its move
            // already points back toward it. Clearing all three pull values then leaves a straight
            // flight at constant velocity instead of a swing round the target.
            if (dot(fromOwner, fromNew) < 0.0f && dot(m, fromNew) < 0.0f) {
                pullSpeed = pullAcceleration = pullJerk = 0.0f;
                coasting = 1;
            }
        }
    }
    next.row[3] = now;
    if (!magic::place(kKind, object, next, state)) return 0;
    // The limit counts from the end of the delay, and 0 means none: delay 0.5 and limit 2 end the
    // flight at 2.5 seconds.
    if (timeLimit != 0.0f && elapsed >= launchDelay + timeLimit) end = true;
    if (end) {
        control->requestEnd();
        // State 2 keeps later updates from requesting the end again.
        state = 2;
    }
    return 0;
}

std::int32_t BattleMagicControlMineSP1::onHit(BattleDamageSourceControl* control, std::int32_t) {
    stopped = 1;
    magic::handBackTo(control, matrix);
    return 0;
}

// The velocity has to turn with the matrix, or the next step would fly on in the old direction.
// Its w is kept apart because the transform is given a w of 0.
void BattleMagicControlMineSP1::onMoved(const Matrix44& m, std::int32_t) {
    magic::carry(m, matrix);
    Vector v;
    m.transformDirection(v, Vector(velocity.x, velocity.y, velocity.z, 0.0f));
    velocity = Vector(v.x, v.y, v.z, velocity.w);
}

}  // namespace vireo::battle
