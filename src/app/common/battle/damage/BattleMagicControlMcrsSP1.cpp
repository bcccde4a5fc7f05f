// The McrsSP1 program: launch, speed limits, the growing turn, the guidance onto the joint
// line, the end within a frame's travel, the orientation modes and the shadow.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlMcrsSP1.h>
#include <app/common/battle/main/BattleServices.h>
#include <app/common/db/battle/DatabaseBattleDamageSource.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/Math/Angle.h>
#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Flies a damage source that is launched at a tilt and steers toward its target with a turn rate
// that grows over time. The first update only sets up and places the object; each later one
// refreshes the destination, limits the travel, ends the flight if the point is within reach, and
// otherwise turns the heading and moves. An optional guidance pulls the flight onto the line
// through the owner's joint toward the destination. Heading and facing are kept apart, so the
// model can look elsewhere than it flies. Travel and guidance gain are divided by the step time
// before they are stored for the next frame.
constexpr const char* kKind = "McrsSP1";
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;
using Quaternion = Varn::Kiva::Engine::Math::Quaternion;

using magic::dot;
using magic::isZero;
Vector minus(const Vector& a, const Vector& b) { return Vector(a.x - b.x, a.y - b.y, a.z - b.z, 0.0f); }
Vector times(const Vector& a, float k) { return Vector(a.x * k, a.y * k, a.z * k, 0.0f); }
Vector unit(const Vector& v) {
    Vector u;
    v.normalize3(u);
    return Vector(u.x, u.y, u.z, 0.0f);
}
Vector turned(const Vector& v, float radians, const Vector& axis) {
    return Quaternion::fromAxisAngle(radians, axis).rotateVector(Vector(v.x, v.y, v.z, 0.0f));
}
// The minimum is applied last, so it wins if it is larger than the maximum.
float limited(float l, float minimum, float maximum) { return std::fmax(std::fmin(l, maximum), minimum); }

}  // namespace

IBattleMagicControl* BattleMagicControlMcrsSP1::create() { return new BattleMagicControlMcrsSP1(); }

void BattleMagicControlMcrsSP1::drawOffset() {
    const float j = offsetJitter;
    if (j == 0.0f) {
        localOffset = offsetBase;
        return;
    }
    localOffset.x = offsetBase.x + magic::drawIn(-j, j);
    localOffset.y = offsetBase.y + (noVerticalJitter != 0 ? 0.0f : magic::drawIn(-j, j));
    localOffset.z = offsetBase.z + magic::drawIn(-j, j);
    localOffset.w = 1.0f;
}

// Reads localOffset, so drawOffset must have run. A look-ahead of zero or of more than 100 units
// keeps the previous targetFacing.
void BattleMagicControlMcrsSP1::computeDestination(BattleDamageSourceControl* control) {
    const std::int32_t target = control->targetHandle();
    control->getAimPosition(destination, target);
    if (isZero(localOffset)) return;
    const Vector ahead = control->charaLookAhead(target, 0.1f);
    const float squared = dot(ahead, ahead);
    if (squared <= 10000.0f && squared != 0.0f) {
        targetFacing = unit(ahead);
        targetFacing.w = 1.0f;
    }
    const Vector o = magic::turnFromForward(localOffset, targetFacing);
    destination = Vector(destination.x + o.x, destination.y + o.y, destination.z + o.z, 1.0f);
}

void BattleMagicControlMcrsSP1::orient(Matrix44& m, const Matrix44& pending) const {
    // Starting from the pending matrix lets modes without a case, and a vertical facing in mode 2,
    // keep the present turn. Callers set row 3 afterwards.
    m = pending;
    switch (orientationMode) {
    case 0: magic::rotationFromYawPitch(m, isZero(facing) ? 0.0f : yawOf(facing), isZero(facing) ? 0.0f : pitchOf(facing)); break;
    case 1: {
        const Vector f = unit(facing);
        // Each axis of the model is turned by the same rotation that takes forward onto f.
        m.row[0] = magic::turnFromForward(Vector(1, 0, 0, 0), f);
        m.row[1] = magic::turnFromForward(Vector(0, 1, 0, 0), f);
        m.row[2] = magic::turnFromForward(Vector(0, 0, 1, 0), f);
        break;
    }
    case 2: {
        const Vector flat(facing.x, 0.0f, facing.z, 0.0f);
        if (!isZero(flat)) magic::rotationFromYawPitch(m, yawOf(flat), 0.0f);
        break;
    }
    default: break;
    }
}

void BattleMagicControlMcrsSP1::initialise(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    const float scale = control->magicSpeedScale();
    launchSpeed = (float(p[0]) + (p[8] != 0 ? magic::drawIn(0.0f, float(p[8]) / 100.0f) : 0.0f)) * scale;
    speed = launchSpeed;
    // The limits are not multiplied by scale as the launch speed is, so update can cut a scaled
    // launch speed back to them.
    minSpeed = float(p[1]);
    maxSpeed = float(p[2]);
    acceleration = float(p[3]) * 0.1f;
    float tilt = float(p[4]) + (p[5] != 0 ? magic::drawIn(0.0f, float(p[5])) : 0.0f);
    // The upper limit keeps the launch from being turned fully backward, where a roll about the
    // old heading would have no effect.
    tilt = std::fmin(std::fmax(tilt, 0.0f), 179.0f);
    float roll = float(p[6]);
    if (p[7] != 0) roll += Gf::randomFloat() * float(p[7]) - float(p[7]) / 2.0f;
    offsetBase = Vector(float(p[9]) * 0.01f, float(p[10]) * 0.01f, float(p[11]) * 0.01f, 1.0f);
    // The sign of p[12] is a switch: -50 means a jitter of 0.5 without any vertical part.
    offsetJitter = float(std::abs(p[12])) * 0.01f;
    noVerticalJitter = p[12] < 0 ? 1 : 0;
    // p[13] sets both the starting turn rate and its growth: 90 at scale 1 starts at 90 degrees
    // per second and reaches about 180 after one second.
    turnAcceleration = float(p[13]);
    turnRate = float(p[13]) * scale;
    // With p[14] = 100 the fade is 1/60 per second, so guidance is gone after 60 seconds, and its
    // gain grows by 0.1 per second. A negative value gives no gain and so no guidance.
    guidanceFade = p[14] != 0 ? 1.0f / (float(p[14]) * 0.01f * 60.0f) : 0.0f;
    guidanceGainRate = std::fmax(float(p[14]) * 0.001f, 0.0f);
    guidanceGain = 0.0f;
    // p[15] packs four settings as decimal digits: 1021 fixes the destination, sets faceMotion 0
    // and orientation mode 2, and launches toward the target.
    fixedDestination = p[15] / 1000 % 10 != 0 ? 1 : 0;
    faceMotion = p[15] / 100 % 10;
    orientationMode = p[15] / 10 % 10;
    const bool startTowardTarget = p[15] % 10 != 0;
    // One source label draws a new offset every sixtieth of a second; for the others the period of
    // 0 turns redrawing off.
    offsetRedrawPeriod = control->sourceLabel() == FixedName::fromText("m740opb_ac100_1") ? 1.0f / 60.0f : 0.0f;
    drawOffset();
    Matrix44 pending;
    magic::readPending(object, pending);
    const Vector s = pending.row[3];
    const Vector f(pending.row[2].x, pending.row[2].y, pending.row[2].z, 0.0f);
    const std::int32_t target = control->targetHandle();
    const bool valid = control->isCharaLive(target);
    if (valid) {
        Vector ahead = control->charaLookAhead(target, 0.1f);
        if (isZero(ahead)) {
            Matrix44 t;
            battleServices().sceneMatrix(control->charaSceneObject(target), -1, &t);
            ahead = t.row[2];
        }
        targetFacing = unit(ahead);
        targetFacing.w = 1.0f;
        hasTarget = 1;
        computeDestination(control);
    } else {
        hasTarget = 0;
        magic::report(kKind, 14, "BattleMagicControlMcrsSP1：targetHandle.isNull()");
    }
    Vector start = f;
    if (startTowardTarget && valid) {
        // This replaces the offset destination with the bare aim point. update adds the offset
        // again unless the destination is fixed.
        control->getAimPosition(destination, target);
        start = minus(destination, s);
        if (isZero(start)) {
            Matrix44 joint;
            // Standing exactly on the aim point gives no direction, so the forward row of the
            // owner's joint is used, or else that of the object.
            start = control->ownerDependJointMatrix(joint) ? Vector(joint.row[2].x, joint.row[2].y, joint.row[2].z, 0) : f;
        }
    }
    direction = unit(start);
    // The heading before the tilt is the axis of the roll, so the roll moves the launch around a
    // cone whose half-angle is the tilt.
    const Vector before = direction;
    if (tilt != 0.0f) {
        Vector axis;
        direction.cross3(axis, Vector(0, 1, 0, 0));
        // A vertical heading has no cross product with the up axis, so the line to the destination
        // is tried. If that fails too, neither tilt nor roll is applied.
        if (isZero(axis)) minus(destination, s).cross3(axis, Vector(0, 1, 0, 0));
        if (!isZero(axis)) {
            direction = unit(turned(direction, tilt * magic::kDegree, unit(axis)));
            if (roll != 0.0f)
                direction = unit(turned(direction, Varn::Kiva::Engine::Math::wrapAngle(roll * magic::kDegree), before));
        }
    } else if (roll != 0.0f) {
        direction = unit(turned(direction, Varn::Kiva::Engine::Math::wrapAngle(roll * magic::kDegree), before));
    }
    direction.w = 1.0f;
    facing = direction;
    Matrix44 m;
    orient(m, pending);
    m.row[3] = Vector(s.x, s.y, s.z, 1.0f);
    if (!magic::place(kKind, object, m, state)) return;
    matrix = m;
    elapsed = offsetRedrawTimer = 0.0f;
    db::BattleDamageSourceEffectRequest shadow{};
    if (control->effectRequest(5, shadow)) shadowEffect = battleServices().startEffect(shadow, magic::translation(s), -1, false);
}

std::int32_t BattleMagicControlMcrsSP1::update(BattleDamageSourceControl* control, std::int32_t object,
                                               std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    if (state == 0) {
        initialise(control, object);
        return 0;
    }
    const float s = programSlowFactor(affectedByDurask != 0) * float(stepMs) / 1000.0f;
    // turnRate, speed and guidanceGain are divided by s further down, so a step of 0 must not get
    // past here.
    if (s == 0.0f) return 0;
    elapsed += s;
    magic::readPending(object, matrix);
    const Vector p = matrix.row[3];
    if (offsetRedrawPeriod != 0.0f) {
        offsetRedrawTimer += s;
        if (offsetRedrawTimer > offsetRedrawPeriod) {
            offsetRedrawTimer -= offsetRedrawPeriod;
            // A long frame causes one redraw and no backlog: with a period of 1/60, a step of 0.05
            // leaves about 0.033, which is still over the period and is cleared.
            if (offsetRedrawTimer > offsetRedrawPeriod) offsetRedrawTimer = 0.0f;
            drawOffset();
        }
    }
    // Without a live target the last destination and hasTarget stay as they are, so a flight that
    // had a target goes on to its last known point.
    if (control->isCharaLive(control->targetHandle())) {
        if (fixedDestination == 0) {
            hasTarget = 1;
            computeDestination(control);
        }
    } else {
        magic::report(kKind, 14, "BattleMagicControlMcrsSP1：targetHandle.isNull()");
    }
    // l is this frame's travel, not a speed: acceleration 10, speed 20 and a step of 0.05 give
    // 20.5 * 0.05 = 1.025 before the limits.
    float l = limited((acceleration * s + speed) * s, minSpeed * s, maxSpeed * s);
    const float g = (guidanceGainRate * s + guidanceGain) * s;
    const Vector toward = minus(destination, p);
    // The flight ends without a last move, so the object stays where it was placed the frame
    // before.
    if (hasTarget != 0 && dot(toward, toward) <= l * l) {
        control->requestEnd();
        state = 2;
        return 0;
    }
    if (hasTarget != 0 && stopped == 0) {
        // t is this frame's turn in degrees: a rate and growth of 90 with a step of 0.05 give 94.5
        // * 0.05 = 4.725.
        float t = (turnAcceleration * s + turnRate) * s;
        t = std::fmin(std::fmax(t, -179.9f), 179.9f);
        turnRate = t / s;
        if (std::fabs(t) >= 0.001f && !isZero(toward)) {
            const Vector u = unit(toward);
            // Rounding can push the dot product of two unit vectors just past 1, where acos gives
            // NaN.
            float angle = Varn::Kiva::Engine::Math::wrapAngle(std::acos(std::fmin(std::fmax(dot(direction, u), -1.0f), 1.0f)));
            // This axis serves when the destination lies exactly behind and the cross product is
            // zero, so the flight can still turn round.
            Vector axis(0, 1, 0, 0);
            // Below about 0.05 degrees the heading counts as aligned and is not turned.
            if (angle >= 0.0008726647f) {
                // The turn is never larger than the angle that remains, so the heading does not
                // swing past the destination.
                angle = std::fmin(angle, std::fabs(Varn::Kiva::Engine::Math::wrapAngle(t * magic::kDegree)));
                if (angle == magic::kPi) angle = 3.139847f;
                Vector c;
                direction.cross3(c, u);
                if (!isZero(c)) axis = unit(c);
            } else {
                angle = 0.0f;
            }
            const Vector rotated = unit(turned(direction, angle, axis));
            Matrix44 joint;
            if (g == 0.0f || !control->ownerDependJointMatrix(joint)) {
                direction = Vector(rotated.x, rotated.y, rotated.z, 1.0f);
            } else {
                const Vector w = minus(p, joint.row[3]);
                // c leads from the object straight to the joint's line: w = (3, 0, 4) and u = (0,
                // 0, 1) give (-3, 0, 0). The next line keeps only a part of it, which grows with g
                // up to the whole and fades with elapsed time.
                Vector c = minus(times(u, dot(w, u)), w);
                c = times(c, std::fmin(g, 1.0f) * std::fmax(0.0f, 1.0f - guidanceFade * elapsed));
                const Vector v(rotated.x * l + c.x, rotated.y * l + c.y, rotated.z * l + c.z, 0.0f);
                l = std::sqrt(dot(v, v));
                if (l != 0.0f) direction = Vector(v.x / l, v.y / l, v.z / l, 1.0f);
                // The pull may have changed the length of the move, so the limits are applied
                // again after the heading has been taken from it.
                l = limited(l, minSpeed * s, maxSpeed * s);
                if (faceMotion == 1 && !isZero(c)) {
                    // c is already part of direction and is added once more, so the model leans
                    // further into the pull than it flies. Without guidance, faceMotion 1 leaves
                    // the facing unchanged.
                    facing = unit(Vector(direction.x * l + c.x, direction.y * l + c.y, direction.z * l + c.z, 0.0f));
                    facing.w = 1.0f;
                }
            }
            if (faceMotion == 0) facing = direction;
        }
    }
    // l may have been changed by the limits and the guidance, so the next frame accelerates from
    // the speed really flown.
    speed = l / s;
    guidanceGain = g / s;
    const Vector next(p.x + direction.x * l, p.y + direction.y * l, p.z + direction.z * l, 1.0f);
    Matrix44 m;
    orient(m, matrix);
    m.row[3] = next;
    if (!magic::place(kKind, object, m, state)) return 0;
    if (shadowEffect != -1) {
        const float ground = control->stageHeight();
        BattleServices& services = battleServices();
        services.setEffectMatrix(shadowEffect, magic::translation(Vector(next.x, ground + 0.01f, next.z, 1.0f)));
        // The fade covers a fixed 2 units: 1.5 above the shadow gives 0.25.
        float a = 1.0f - (next.y - (ground + 0.01f)) * 0.5f;
        if (a > 1.0f) a = 1.0f;
        else if (a < 0.0f) a = 0.01f;
        services.setEffectTarget(shadowEffect, Vector(1, 1, 1, a));
    }
    return 0;
}

std::int32_t BattleMagicControlMcrsSP1::onHit(BattleDamageSourceControl* control, std::int32_t) {
    // A hit on any character stops the steering for good, and the flight goes on along its last
    // heading.
    stopped = 1;
    magic::handBackTo(control, matrix);
    return 0;
}

void BattleMagicControlMcrsSP1::onMoved(const Matrix44& m, std::int32_t) {
    magic::carry(m, matrix);
    Vector v;
    m.transformPoint(v, Vector(destination.x, destination.y, destination.z, 1.0f));
    destination = v;
    // Each vector keeps its own w. localOffset is left out because it is expressed in the target's
    // frame.
    for (Vector* d : {&direction, &facing, &targetFacing}) {
        m.transformDirection(v, Vector(d->x, d->y, d->z, 0.0f));
        *d = Vector(v.x, v.y, v.z, d->w);
    }
    if (shadowEffect != -1) battleServices().moveEffect(shadowEffect, matrix);
}

}  // namespace vireo::battle
