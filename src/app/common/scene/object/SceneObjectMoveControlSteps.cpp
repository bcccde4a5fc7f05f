// The move control's frame: the move step of its mode, the steering, the application of a
// displacement with the physical motions in sub-steps, the jump to a point and the turn step.
#include <app/common/debug_draw/DebugDraw.h>
#include <app/common/scene/core/Scene.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneLocal.h>
#include <app/common/scene/object/SceneObjectMoveControl.h>
#include <app/common/scene/object/SceneObjects.h>
#include <util/lib_sys/DebugLog.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace vireo::scene {

namespace {

using Vector = SceneObjectMoveControl::Vector;
using Matrix44 = SceneObjectMoveControl::Matrix44;

constexpr float kPi = 3.14159265f;
// Shares bit 21 with kFlagSuspendAllowedA. A suspended actor with that bit set still gets its
// multipliers, speed class and turned flag updated, but updateWithStep skips both the move step
// and the turn step. With bit 22 alone the two steps run as well.
constexpr std::int64_t kFlagMatrixSet = 21;
constexpr std::int64_t kFlagSuspendAllowedA = 21;
constexpr std::int64_t kFlagSuspendAllowedB = 22;
constexpr std::int64_t kFlagStopped = 20;
constexpr std::int64_t kFlagJumpEvents = 26;
constexpr std::int64_t kFlagBodyPhysics = 30;
constexpr std::int64_t kFlagExternalDisplacement = 10;
constexpr std::int64_t kFlagExtraDisplacement = 11;
constexpr std::int64_t kFlagRepeatLanding = 32 + 0;
constexpr std::int64_t kFlagQuadrantRule = 32 + 12;
constexpr std::int64_t kFlagNoTurn = 64 + 6;
// For these two kinds the displacement and the rotation are still computed and the read-outs still
// filled, but neither requestMove, setMatrix nor requestMatrix is called on the owner. Each place
// that writes to the owner has to repeat the test.
constexpr std::int32_t kKindNoMatrixA = 0x10000000;
constexpr std::int32_t kKindNoMatrixB = 0x10000001;

float dot3(const Vector& a, const Vector& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float len3(const Vector& v) {
    return std::sqrt(dot3(v, v));
}
Vector cross3(const Vector& a, const Vector& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0f};
}
Vector add3(const Vector& a, const Vector& b, float w = 1.0f) {
    return {a.x + b.x, a.y + b.y, a.z + b.z, w};
}
Vector sub3(const Vector& a, const Vector& b, float w = 0.0f) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, w};
}
Vector mul3(const Vector& a, float s, float w = 0.0f) {
    return {a.x * s, a.y * s, a.z * s, w};
}
// A vector of length zero comes back unscaled instead of being divided by zero, so callers can get
// a result that is not of unit length and must cope with a zero direction.
Vector unit3(const Vector& v, float w = 0.0f) {
    const float l = len3(v);
    return l > 0.0f ? Vector(v.x / l, v.y / l, v.z / l, w) : Vector(v.x, v.y, v.z, w);
}
bool finite3(const Vector& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
// The signed angle from a to b about axis (both projected onto the plane of axis).
float signedAngle(const Vector& a, const Vector& b, const Vector& axis) {
    // Neither input has to be normalised, because atan2 only uses the ratio of its arguments. With
    // a = +Z, b = +X and axis +Y the cross product is +Y and the result is +pi/2. A vector
    // parallel to the axis projects to zero and gives 0.
    const Vector n = unit3(axis);
    const Vector pa = sub3(a, mul3(n, dot3(a, n)));
    const Vector pb = sub3(b, mul3(n, dot3(b, n)));
    return std::atan2(dot3(n, cross3(pa, pb)), dot3(pa, pb));
}
// v turned by angle about the unit axis k (right-handed: +Y turns +Z toward +X).
Vector rotated(const Vector& v, const Vector& k, float angle) {
    // Rodrigues' formula: the part of v along k stays, the rest turns. k must have unit length,
    // otherwise the result is scaled as well as turned. The w of v passes through untouched.
    const float c = std::cos(angle), s = std::sin(angle);
    const Vector kxv = cross3(k, v);
    const float kv = dot3(k, v);
    return {v.x * c + kxv.x * s + k.x * kv * (1 - c), v.y * c + kxv.y * s + k.y * kv * (1 - c),
            v.z * c + kxv.z * s + k.z * kv * (1 - c), v.w};
}
// Brings an angle into (-pi, pi] so that the owner turns the short way round: 4.0 becomes 4.0 -
// 6.283 = -2.283.
float wrapAngle(float a) {
    while (a > kPi) a -= 2.0f * kPi;
    while (a <= -kPi) a += 2.0f * kPi;
    return a;
}
// The ramp is {current, target, rate} and the rate is signed: a rise needs a positive rate, a fall
// a negative one. A zero rate or one of the wrong sign jumps to the target at once. {1.0, 2.0,
// 0.5} with dt 0.1 gives 1.05, and min and max keep the value from passing the target.
void rampToward(float ramp[3], float dt) {
    if (ramp[0] < ramp[1]) {
        ramp[0] = ramp[2] <= 0.0f ? ramp[1] : std::min(ramp[0] + ramp[2] * dt, ramp[1]);
    } else if (ramp[0] > ramp[1]) {
        ramp[0] = ramp[2] >= 0.0f ? ramp[1] : std::max(ramp[0] + ramp[2] * dt, ramp[1]);
    }
}
// Two signed 4-bit values in one byte: the low nibble is the current value, the high nibble the
// one before it. An unchanged value leaves the byte alone, so the high nibble holds the last
// different value, not last frame's. 0xFF (-1, -1) with 1 becomes 0xF1, then with 2 becomes 0x12,
// and another 2 keeps 0x12.
std::uint8_t pushNibble(std::uint8_t field, std::int32_t value) {
    const std::int32_t current = static_cast<std::int8_t>(field << 4) >> 4;
    if (current == value) return field;
    return static_cast<std::uint8_t>(((field & 0xF) << 4) | (static_cast<std::uint32_t>(value) & 0xF));
}
// A world point or direction in the owner's parent space.
Vector toParentSpace(SceneObject* owner, const Vector& v, bool point) {
    // The move step works on the pending matrix, which is relative to the parent, so world values
    // have to be converted before they are compared with it. Without a parent, or directly under
    // the scene root, the value is returned unchanged.
    Scene* scene = Scene::getInstance();
    SceneObject* parent = owner->parent();
    if (!parent || (scene && parent == scene->rootObject())) return v;
    Matrix44 g, inverse;
    parent->getGlobalMatrix(&g);
    g.inverseAffine(inverse);
    Vector out;
    if (point)
        inverse.transformPoint(out, v);
    else
        inverse.transformDirection(out, {v.x, v.y, v.z, 0.0f});
    out.w = v.w;
    return out;
}
// Answers false without a scene. The bit must be below 32, since the mask is shifted in 32 bits.
bool sceneFlag(std::uint32_t bit) {
    const Scene* scene = Scene::getInstance();
    return scene && (scene->flags() & (1u << bit)) != 0;
}

}  // namespace

// What one update passes between its steps. pos starts as the pending position in moveStep and is
// moved on by applyDisplacement, so a second displacement in the same update continues from where
// the first one ended.
struct SceneObjectMoveControl::Frame {
    SceneObject* owner = nullptr;
    SceneActor* actor = nullptr;
    float dt = 0.0f;
    bool bodyPhysics = false;
    std::int32_t kind = 0;
    Vector pos{0.0f, 0.0f, 0.0f, 1.0f};
};

void SceneObjectMoveControl::update(SceneObject* owner, std::int32_t, std::int32_t) {
    if (owner) updateWithStep(owner, owner->getTimeStepSeconds());
}

// Order matters here: the multipliers are ramped first, then the move step sets travelDirection
// and travelSpeed, and only then does the turn step read them to face the travel. The speed class
// and the turned flag come last because they measure the result. The early exits leave the move
// and turn requests as they are.
void SceneObjectMoveControl::updateWithStep(SceneObject* owner, float dt) {
    if (!owner) return;
    ownerHandle_ = owner->handle();
    SceneActor* a = owner->asActor();
    // Halted, suspended, carried or without a body: the requests wait.
    if (!a || a->updateStopBits() != 0) return;
    // A suspended actor loses a pending quick turn, while the exits for a halted, riding or
    // bodiless actor keep it for a later update. A completed update clears it at its end, so a
    // request serves one update at most.
    if (a->suspendMask != 0 && !owner->testFlagBit(kFlagSuspendAllowedA) && !owner->testFlagBit(kFlagSuspendAllowedB)) {
        stateFlags_ &= ~kStateQuickTurn;
        return;
    }
    if (a->ridingTarget != -1 || !a->isBodyReady()) return;

    Frame f;
    f.owner = owner;
    f.actor = a;
    f.dt = dt;
    f.bodyPhysics = owner->testFlagBit(kFlagBodyPhysics);
    f.kind = a->getCharaKind();

    // A mounted kind-5 character stops taking input once it has sat for 0.8 s. The field's
    // riding exception needs the field's player state, which the scene cannot ask yet.
    if (f.bodyPhysics || f.kind != 5) {
        // latchFlags is shared: bit 2u is this latch, read by steer, and bit 1u belongs to object
        // tracking in turnStep. Each must be changed by mask so that the other survives.
        latchFlags &= ~2u;
        mountTimer = 0.0f;
    } else {
        mountTimer += dt;
        if (!(latchFlags & 2u) && mountTimer > 0.8f && a->isBodyFlagSet()) latchFlags |= 2u;
    }
    Matrix44 engine;
    a->getEngineMatrix(engine);
    ownerPosition = {engine.row[3].x, engine.row[3].y, engine.row[3].z, 1.0f};
    // Hysteresis on the walk threshold. movedSpeed is still the previous update's value here: an
    // owner that was moving counts as walking down to 0.09, one that stood must exceed 0.11, so a
    // speed near 0.1 does not flicker between the classes.
    walkThreshold_ = movedSpeed > runThreshold || movedSpeed > 0.1f ? 0.09f : 0.11f;
    a->pullEngineMatrix(true);
    // Taken after pullEngineMatrix and before the steps, so the angle measured at the end covers
    // only the turning done in between.
    Matrix44 before;
    owner->getPendingMatrix(&before);
    rampToward(speedMultiplier, dt);
    rampToward(turnMultiplier, dt);

    if (!owner->testFlagBit(kFlagMatrixSet)) {
        if (!(optionWords_[0] & kOptionSkipMove) && !(stateFlags_ & kStateNoMove)) moveStep(f);
        if ((optionWords_[0] & kOptionSkipTurn) || (stateFlags_ & kStateNoTurn) || owner->testFlagBit(kFlagNoTurn))
            noneTurnStep(f);
        else
            turnStep(f);
    }

    // Closes a fifth of the gap per update, whatever the frame step, and drops both bits once the
    // gap is under 0.1. With maxSpeed 2.5 and a limit of 1.0 the gap runs 1.5, 1.2, 0.96 and so
    // on, and the limit is lifted on the 13th update. Without an active limit the restore bit has
    // no effect here.
    if ((stateFlags_ & kStateRestoreLimit) && (stateFlags_ & kStateSpeedLimit)) {
        speedLimit += (maxSpeed - speedLimit) * 0.2f;
        const float rest = maxSpeed - speedLimit;
        if (rest * rest < 0.01f) stateFlags_ &= ~(kStateRestoreLimit | kStateSpeedLimit);
    }

    if (dt > 0.0f) {
        // velocity is the displacement asked for by the move mode, without push, slide, fall or
        // jump, so an actor that is merely pushed is not classed as walking. With runThreshold 5.5
        // a speed of 6 gives class 2 and 2.5 gives class 1.
        const float v = len3(velocity);
        const std::int32_t cls = v > runThreshold ? 2 : v > walkThreshold_ ? 1 : 0;
        speedClass_ = pushNibble(speedClass_, cls);
        Matrix44 after;
        owner->getPendingMatrix(&after);
        const float angle = signedAngle(before.row[2], after.row[2], after.row[1]);
        turnedFlag_ = pushNibble(turnedFlag_, angle > 0.001f ? 1 : 0);
        lastUp = {after.row[1].x, after.row[1].y, after.row[1].z, 0.0f};
        lastTurnAngle = angle;
    }
    stateFlags_ &= ~kStateQuickTurn;
}

// ---- Move step ----

void SceneObjectMoveControl::moveStep(Frame& f) {
    Matrix44 m;
    f.owner->getPendingMatrix(&m);
    f.pos = {m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    switch (moveMode_) {
        // Direction and DirectionCopy steer alike and differ only while the seated latch is set:
        // Direction then overwrites the stored input, DirectionCopy leaves it for later.
        case Direction:
            steer(f, inputDirection, inputRatio, false);
            break;
        case DirectionCopy:
            steer(f, inputDirection, inputRatio, true);
            break;
        case AroundTarget:
        case AroundTargetLevel: {
            const bool level = moveMode_ == AroundTargetLevel;
            Scene* scene = Scene::getInstance();
            // The point is refreshed while the target can be found. When it is gone, aroundPoint
            // keeps its last value and the owner goes on moving around that place.
            if (targetObject != -1 && scene) {
                if (SceneObject* t = scene->findObject(targetObject)) {
                    // A joint selector needs the target's skeleton: its global matrix stands in.
                    Matrix44 g;
                    t->getGlobalMatrix(&g);
                    aroundPoint = toParentSpace(f.owner, {g.row[3].x, g.row[3].y, g.row[3].z, 1.0f}, true);
                }
            }
            Vector d = sub3(aroundPoint, f.pos);
            if (level) d.y = 0.0f;
            const float l = len3(d);
            // Within 1 cm of the point there is no usable direction toward it, so the owner's own
            // facing stands in, reversed when the input asks to back away (negative z). With a
            // zero ratio the step ends here without any displacement.
            if (l <= 0.01f) {
                if (inputRatio == 0.0f) break;
                Vector dir{m.row[2].x, m.row[2].y, m.row[2].z, 0.0f};
                if (inputDirection.z < 0.0f) dir = mul3(dir, -1.0f);
                steer(f, dir, inputRatio, true);
                break;
            }
            // The input is read in a frame that looks at the target: z goes toward it, x sideways,
            // y along up. With the target along +Z and up = +Y, side is +X, so input (1,0,0)
            // circles and (0,0,1) approaches. The frame is rebuilt in each update, which is what
            // bends a constant sideways input into an orbit.
            const Vector forward = mul3(d, 1.0f / l);
            const Vector up = level ? Vector(0.0f, 1.0f, 0.0f, 0.0f) : upAxis;
            const Vector side = cross3(up, forward);
            const Vector dir = add3(add3(mul3(side, inputDirection.x), mul3(up, inputDirection.y)),
                                    mul3(forward, inputDirection.z), 0.0f);
            steer(f, dir, inputRatio, true);
            break;
        }
        case ToPoint: {
            Vector d = sub3(goalPoint, f.pos);
            // A height difference under 1 m is ignored, so the owner walks level toward the goal.
            // Arrival is judged by the horizontal distance alone.
            if (std::fabs(d.y) < 1.0f) d.y = 0.0f;
            const float dist = std::sqrt(d.x * d.x + d.z * d.z);
            const float l = len3(d);
            // Closer than 0.1 m the direction to the goal would swing wildly from frame to frame,
            // so the last travel direction is kept and the ratio set to zero.
            Vector dir = l >= 0.1f ? mul3(d, 1.0f / l) : travelDirection;
            float ratio = l >= 0.1f ? inputRatio : 0.0f;
            if (optionWords_[0] & kOptionAccelerate) {
                const float maxS = getMaxSpeed(f.owner);
                // t is the time left to the goal at the present speed, or at full speed when
                // nearly standing. brake is the speed that could be shed in that time; threshold
                // scales it by travelSpeed / maxS because steer weakens its braking in the same
                // way. With deceleration 40, maxS 2.5, speed 2 and 0.12 m left: t = 0.06, brake =
                // 2.4, threshold = 1.92, so 2 > 1.92 and braking begins.
                const float t = travelSpeed > 0.01f ? dist / travelSpeed : (maxS > 0.0f ? dist / maxS : 0.0f);
                const float brake = deceleration * t;
                const float threshold = maxS > 0.0f ? brake * travelSpeed / maxS : brake;
                // With speed 1.0, dt 0.1 and 0.05 m left, the step of 0.1 m would pass the goal
                // while brake = 40 * 0.05 = 2 exceeds the speed, so the owner is placed on the
                // goal. From 0.1 m and farther the mode is not ended here; a later update has to
                // find the owner arrived. The break also bypasses steer.
                if (travelSpeed * f.dt > dist && brake > travelSpeed) {
                    // The next step would overshoot and the brakes can hold: stand on the goal.
                    f.owner->setPosition(goalPoint, false);
                    travelSpeed = 0.0f;
                    if (dist < 0.1f) stopMove(true);
                    break;
                }
                if ((travelSpeed > threshold && maxS * t > dist) || (deceleration * f.dt >= travelSpeed && dist < 0.1f))
                    ratio = 0.0f;
            }
            steer(f, dir, ratio, true);
            if (dist < 0.1f) stopMove(true);
            break;
        }
        case JumpToPoint:
            jumpStep(f);
            break;
        case ToMatrix: {
            Vector d = sub3(targetMatrix.row[3], f.pos);
            // The whole gap is covered in one update. w only marks whether there is a real
            // distance left (more than about 3 cm) and reaches localSpeed through
            // applyDisplacement.
            d.w = dot3(d, d) > 0.001f ? 1.0f : 0.0f;
            applyDisplacement(f, d);
            break;
        }
        default:  // Stop, HardStop: the physical motions still run
            applyDisplacement(f, {0.0f, 0.0f, 0.0f, 0.0f});
            break;
    }
    // Set after the switch because stopMove may have changed the mode during the step.
    f.owner->setFlagBit(kFlagStopped, moveMode_ == Stop || moveMode_ == HardStop);
}

// Turns a wanted direction and ratio into travelDirection and travelSpeed, then into this update's
// displacement. copy says that dir was derived by the caller, so the stored input must not be
// overwritten.
void SceneObjectMoveControl::steer(Frame& f, Vector dir, float ratio, bool copy) {
    if (latchFlags & 2u) {
        dir = {0.0f, 0.0f, 0.0f, 0.0f};
        ratio = 1.0f;
        if (!copy) {
            inputDirection = dir;
            inputRatio = ratio;
        }
    }
    const float maxS = getMaxSpeed(f.owner);
    // A direction the caller did not normalise (or that is not a number) never moves the owner.
    if (!(dir.x >= -1.1f && dir.x <= 1.1f) || !finite3(dir) || !std::isfinite(ratio)) {
        char name[17] = {};
        std::snprintf(name, sizeof name, "%s", f.owner->name().c_str());
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "procStearingSubの入力dirが不正です(%f,%f,%f,%f)<%s>\n", dir.x, dir.y, dir.z, ratio, name);
        // The owner's facing with zero speed leaves a valid travel direction for the turn step.
        // The displacement becomes zero, and applyDisplacement still runs below so that the
        // physical motions go on.
        Matrix44 m;
        f.owner->getPendingMatrix(&m);
        travelDirection = {m.row[2].x, m.row[2].y, m.row[2].z, 0.0f};
        travelSpeed = 0.0f;
    } else if (!(optionWords_[0] & kOptionAccelerate)) {
        travelDirection = {dir.x, dir.y, dir.z, 0.0f};
        travelSpeed = maxS * inputRatio;
    } else {
        // The change is limited as a velocity vector, so a change of direction at full speed takes
        // time just as a change of speed does.
        const Vector current = mul3(travelDirection, travelSpeed);
        const Vector desired = mul3(dir, ratio * maxS);
        Vector delta = sub3(desired, current);
        // Speeding up uses the plain acceleration; braking fades with the speed for a soft stop.
        // With maxS 2.5 and deceleration 40 the rate is 40 at speed 2.49 but only 8 at 0.49. The
        // added 0.01 keeps the rate above zero at very low speed.
        const float rate = maxS * ratio > travelSpeed ? acceleration
                                                      : (maxS > 0.0f ? deceleration * (travelSpeed + 0.01f) / maxS : 0.0f);
        const float dl = len3(delta);
        if (dl > rate * f.dt) delta = mul3(delta, dl > 0.0f ? rate * f.dt / dl : 0.0f);
        const Vector next = add3(current, delta, 0.0f);
        const float l = len3(next);
        if (l > 0.0001f) {
            // When the maximum drops below the present speed, the speed is cut to it at once
            // instead of braking down.
            travelSpeed = std::min(l, maxS);
            travelDirection = mul3(next, 1.0f / l);
        } else {
            // Practically standing: next is too short to normalise, so the wanted direction is
            // kept for the turn step, shortened to unit length if needed. It can be zero, which
            // AlongTravel in turnStep replaces by the present facing.
            travelDirection = len3(dir) > 1.0f ? unit3(dir) : Vector(dir.x, dir.y, dir.z, 0.0f);
            travelSpeed = 0.0f;
        }
    }
    Vector d = mul3(travelDirection, f.dt * travelSpeed);
    if (optionWords_[0] & kOptionVerticalOnly) d.x = d.z = 0.0f;
    applyDisplacement(f, d);
}

void SceneObjectMoveControl::postEvent(Frame& f, std::int32_t event, std::int32_t value) const {
    api::PostCommand145(f.owner->handle(), event, value);
}

// The common end of the move modes. Each quantity is taken at its own stage: velocity right after
// the distance limits, worldDisplacement and localDisplacement before the speed multiplier,
// movedDirection and movedSpeed after the physical motions. Moving a line across these stages
// changes what the read-outs mean. The w of delta is no coordinate; it carries a value for
// localSpeed.
void SceneObjectMoveControl::applyDisplacement(Frame& f, Vector delta) {
    const Vector pos = f.pos;
    const float dt = f.dt;
    if (moveMode_ == AroundTarget) {
        const auto onSphere = [&](const Vector& p, float radius) {
            Vector out = sub3(p, aroundPoint);
            const float l = len3(out);
            out = l < 0.0001f ? Vector(0.0f, 0.0f, 1.0f, 0.0f) : mul3(out, 1.0f / l);
            return add3(aroundPoint, mul3(out, radius));
        };
        Vector next = add3(pos, delta);
        const float before = len3(sub3(pos, aroundPoint));
        // The limits act only on a step that makes things worse. With a minimum of 1.0, a step
        // from 1.05 to 0.9 is put back to 1.0, but an owner already at 0.5 may walk out to 0.6
        // without being thrown onto the sphere. A negative limit, the default, switches the test
        // off.
        if (minTargetDistance >= 0.0f) {
            const float l = len3(sub3(next, aroundPoint));
            if (l < minTargetDistance && l < before) next = onSphere(next, minTargetDistance);
        }
        if (maxTargetDistance >= 0.0f) {
            const float l = len3(sub3(next, aroundPoint));
            if (l > maxTargetDistance && l > before) next = onSphere(next, maxTargetDistance);
        }
        delta = sub3(next, pos, delta.w);
    }
    if (optionWords_[0] & kOptionVerticalOnly) delta.x = delta.z = 0.0f;
    if (dt > 0.0f) velocity = mul3(delta, 1.0f / dt, 1.0f);
    // acceptedDisplacement is a length per update, not a speed, so a held displacement repeats the
    // same distance whatever the frame step.
    if (f.actor && f.owner->testFlagBit(kFlagQuadrantRule) && dt > 0.0f) {
        // The quadrant test needs the actor's partner, which no actor keeps yet: every
        // displacement is accepted unless one is held.
        if (stateFlags_ & kStateHoldDisplacement)
            delta = acceptedDisplacement;
        else
            acceptedDisplacement = delta;
    }
    if (!f.bodyPhysics && f.actor) {
        // Slows the horizontal part only, by up to 40 percent for a positive input and 20 percent
        // for a negative one, reached at 0.1. An input of 0.05 gives s = 0.5 and slow = 0.2, so x
        // and z are multiplied by 0.8.
        const float s = f.actor->getMotionInput(2).y / 0.1f;
        const float slow = s > 0.0f ? std::min(s * 0.4f, 0.4f) : s < 0.0f ? std::min(-s * 0.2f, 0.2f) : 0.0f;
        delta.x *= 1.0f - slow;
        delta.z *= 1.0f - slow;
    }
    // kept is what the read-outs report. An extra displacement shorter than 3 mm (0.003 squared is
    // 0.000009) still moves the owner but is left out of the report, so jitter does not look like
    // movement.
    Vector kept = delta;
    if (f.owner->testFlagBit(kFlagExtraDisplacement)) {
        Vector extra;
        f.owner->getExtraDisplacement(extra);
        delta = add3(delta, extra);
        if (dot3(extra, extra) >= 0.000009f) kept = add3(kept, extra);
    }
    worldDisplacement = kept;
    {
        Matrix44 g, inverse;
        f.owner->getPendingGlobalMatrix(&g);
        g.inverseAffine(inverse);
        Vector local;
        inverse.transformDirection(local, {kept.x, kept.y, kept.z, 0.0f});
        localDisplacement = {local.x, local.y, local.z, 0.0f};
    }
    localSpeed = f.bodyPhysics && moveMode_ != ToMatrix ? travelSpeed : delta.w;
    // A snap to a matrix is exempt, since a scaled gap would miss the target position.
    if ((stateFlags_ & kStateSpeedMultiplier) && moveMode_ != ToMatrix) delta = mul3(delta, speedMultiplier[0], delta.w);

    Vector total = delta;
    // With a zero frame step the physical motions stand still and the division by dt further down
    // is avoided; the displacement itself is still applied.
    if (dt > 0.0f) {
        Vector pushedBy{0.0f, 0.0f, 0.0f, 1.0f};
        if (f.bodyPhysics && f.owner->testFlagBit(kFlagExternalDisplacement)) {
            f.owner->getExternalDisplacementB(pushedBy);
            total.x += pushedBy.x;
            total.z += pushedBy.z;
        }
        MoveControlFallContext fallContext;
        fallContext.bodyPhysics = f.bodyPhysics;
        // The jump's sway follows the speed factor of its time source only while scene flag 5 is
        // set and that object exists. Otherwise the factor stays 1.
        float swayFactor = 1.0f;
        if (sceneFlag(5) && jump.timeSource != -1)
            if (Scene* scene = Scene::getInstance())
                if (SceneObject* source = scene->findObject(jump.timeSource)) swayFactor = source->getSpeedFactor();
        const auto addStep = [&total](const MoveControlStep& s) {
            total.x += s.displacement.x;
            total.y += s.displacement.y;
            total.z += s.displacement.z;
        };
        // The frame is cut into steps of at most kMaxSubStep so that a long frame does not
        // integrate the motions coarsely. The 1e-6 bound swallows the rounding remainder, which
        // would otherwise cause one more, meaningless step.
        for (float remaining = dt; remaining > 1e-6f;) {
            const float h = std::min(remaining, kMaxSubStep);
            remaining -= h;
            if (f.bodyPhysics && (stateFlags_ & kStatePush)) {
                // Pushed back against the push: it loses a quarter of its speed.
                if (dot3(pushedBy, pushedBy) > 0.0f && dot3(unit3(pushedBy), unit3(push.direction)) <= -0.75f)
                    push.speed *= 0.75f;
                const MoveControlStep s = push.step(h);
                addStep(s);
                if (s.ended) stateFlags_ &= ~kStatePush;
            }
            if (f.bodyPhysics && (stateFlags_ & kStateSlide)) {
                // The state is read before the step so that the brake event is posted on the
                // change from 0 to 1 and not again while the slide stays in state 1.
                const std::int32_t was = slide.state;
                const MoveControlStep s = slide.step(h);
                addStep(s);
                if (was == 0 && slide.state == 1) postEvent(f, kEventSlideBrake, 0);
                if (s.ended) endSlide();
            }
            // Unlike push, slide and jump, the fall also runs without body physics; it learns of
            // that through fallContext.
            if (stateFlags_ & kStateFall) {
                // The first step of a new fall clears the owner's two lowest contact bits, so that
                // contact from before the fall is not carried into it. The started bit makes this
                // happen once. The jump below does the same.
                if (stateFlags_ & kStateFallStarted) {
                    f.owner->clearContactBits(3u);
                    stateFlags_ &= ~kStateFallStarted;
                }
                const MoveControlStep s = fall.step(h, fallContext);
                addStep(s);
                if (s.ended) stateFlags_ &= ~kStateFall;
            }
            if (f.bodyPhysics && (stateFlags_ & kStateJump)) {
                if (stateFlags_ & kStateJumpStarted) {
                    f.owner->clearContactBits(3u);
                    stateFlags_ &= ~kStateJumpStarted;
                }
                // Hang and fall are announced on the changes 0 to 1 and 1 to 2, hence the copy
                // taken before the step. onJumpRising is called after each sub-step that leaves
                // the jump in state 0.
                const std::int32_t was = jump.s.state;
                const MoveControlStep s = jump.step(h, swayFactor);
                addStep(s);
                if (jump.s.state == 0 && f.actor) f.actor->onJumpRising();
                if (was == 0 && jump.s.state == 1) postEvent(f, kEventJumpHang, 0);
                if (was == 1 && jump.s.state == 2) postEvent(f, kEventJumpFall, 0);
                if (s.ended) stateFlags_ &= ~kStateJump;
            }
        }
        const float l = len3(total);
        movedDirection = l > 0.0f ? mul3(total, 1.0f / l) : Vector(total.x, total.y, total.z, 0.0f);
        movedSpeed = l / dt;
    }
    // Applied again because the physical motions may have added horizontal parts. movedDirection
    // and movedSpeed, computed above, still contain them.
    if (optionWords_[0] & kOptionVerticalOnly) total.x = total.z = 0.0f;
    const Vector next = add3(pos, total);
    if (!finite3(next)) {
        // The step's own result: refused so that nothing spreads into the owner's matrix.
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "[MoveControl] move mode %d from (%f,%f,%f) with the displacement (%f,%f,%f) gave no position; "
                         "the owner keeps its place <%s>",
                         moveMode_, pos.x, pos.y, pos.z, delta.x, delta.y, delta.z, f.owner->name().c_str());
        return;
    }
    // The second position is the owner's place moved by the physical motions alone. With x = 10, a
    // walk of 0.05 and a push of 0.2, next is 10.25 and the second one 10.20.
    if (f.kind != kKindNoMatrixA && f.kind != kKindNoMatrixB) f.owner->requestMove(next, sub3(next, delta, 1.0f));
    f.pos = next;
}

// ---- Jump to a point ----

void SceneObjectMoveControl::jumpStep(Frame& f) {
    const std::int32_t k = f.kind;
    if (stateFlags_ & kStateJumpStart) {
        if (f.owner->testFlagBit(kFlagJumpEvents)) {
            if (jumpKind == -1) {
                postEvent(f, kEventJumpStart, 1);
                stateFlags_ &= ~kStateJumpStart;
            } else if ((k >= 0 && k <= 6) || k == 10 || k == 11 || k == 0x8002) {
                clearFall();
                postEvent(f, kEventJumpStartKind, jumpKind);
                stateFlags_ &= ~kStateJumpStart;
            }
        } else {
            stateFlags_ &= ~kStateJumpStart;
        }
    } else if (!(stateFlags_ & (kStateJumpPlan | kStateJumpFlying)) && k != 4 && k != 5 && k != 6 && k != 0x8000 &&
               k != 0x8001 && k != 0x8002) {
        // A character that does not fly jumps through its own action.
        stopMove(true);
        return;
    }
    if (stateFlags_ & kStateJumpPlan) {
        const Scene* scene = Scene::getInstance();
        if (f.actor->refusesJump() || (scene && scene->jumpCancelSwitch)) {
            stateFlags_ &= ~(kStateJumpStart | kStateJumpPlan);
            stopMove(true);
            return;
        }
        jumpStart = f.pos;
        // Without a given height the arc rises by 0.12 of the distance, which counts as at least
        // 1.7 m: 5 m on the level gives 0.6 m, a short hop 0.204 m. For a lower goal the drop
        // shortens the distance, since d.y is negative: 3 m out and 4 m down gives -8 + 5 = -3,
        // raised to 1.7.
        if (jumpExtraHeight <= 0.0f) {
            const Vector d = sub3(goalPoint, jumpStart);
            float l = d.y >= 0.0f ? std::sqrt(d.x * d.x + d.z * d.z) : 2.0f * d.y + len3(d);
            l = std::max(l, 1.7f);
            jumpExtraHeight = (0.17f / 1.7f) * l * 1.2f;
        }
        if (jumpKind == 2) jumpExtraHeight += f.actor->getExtraJumpHeight();
        // Measured from the higher of the two ends, so neither the rise nor the descent has a
        // negative height.
        const float apex = std::max(goalPoint.y, jumpStart.y) + jumpExtraHeight;
        // The arc is planned in steps of 1/30 s. frames solves h = a * n * (n + 1) / 2, the height
        // gained over n such steps. With gravity 9.8 and a rise of 0.6 m, n is about 10, so the
        // apex comes after about 0.33 s and a level jump lasts about 0.67 s.
        const float a = jumpGravity / 30.0f / 30.0f;
        const auto frames = [a](float h) { return (std::sqrt(8.0f * h / a + 1.0f) - 1.0f) / 2.0f; };
        const float p = frames(apex - jumpStart.y);
        const float q = frames(apex - goalPoint.y);
        jumpApexTime = p / 30.0f;
        jumpTotalTime = (p + q) / 30.0f;
        // The negated comparison also catches a result that is not a number, and the second test
        // an infinite one, as zero gravity gives. Either would spoil the division below.
        if (!(jumpTotalTime > 0.0f) || !std::isfinite(jumpTotalTime)) {
            reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                             "[MoveControl] a jump with gravity %f has no flight time; it ends <%s>", jumpGravity,
                             f.owner->name().c_str());
            stateFlags_ &= ~(kStateJumpStart | kStateJumpPlan);
            stopMove(true);
            return;
        }
        // The horizontal speed is constant over the flight. The y part is replaced on the next
        // line by the speed needed to reach the apex, raised by 5 percent.
        jumpVelocity = mul3(sub3(goalPoint, jumpStart), 1.0f / jumpTotalTime);
        jumpVelocity.y = p * (jumpGravity / 30.0f) * 1.05f;
        jumpElapsed = 0.0f;
        stateFlags_ &= ~kStateJumpPlan;
        stateFlags_ |= kStateJumpFlying;
        f.actor->onJumpRising();
    }
    if (!(stateFlags_ & kStateJumpFlying)) {
        // Neither planned nor flying yet: the owner waits in place while its physical motions go
        // on.
        applyDisplacement(f, {0.0f, 0.0f, 0.0f, 0.0f});
        return;
    }
    const float dt = f.dt;
    jumpElapsed += dt;
    // A positive w marks that a facing was supplied with the jump; otherwise the owner faces its
    // travel. The turn mode is entered anew in each flying update, so another turn request does
    // not last until the landing. The turn step of the same update already uses it.
    if (jumpFacing.w > 0.0f) {
        enterTurnMode(ToDirection);
        turnDirection = {jumpFacing.x, jumpFacing.y, jumpFacing.z, 0.0f};
    } else {
        enterTurnMode(AlongTravel);
    }
    turnRatio = 1.0f;
    Vector step{jumpVelocity.x * dt, (jumpVelocity.y - jumpGravity * jumpElapsed) * dt, jumpVelocity.z * dt, 0.0f};
    const float l = len3(step);
    // Caps the flight at 20 m/s and sets the clock back by the time not flown, so the arc is
    // followed more slowly instead of being cut short. At 25 m/s the step is scaled by 0.8 and the
    // clock loses 0.2 * dt.
    if (l > 20.0f * dt) {
        step = mul3(step, 20.0f * dt / l);
        jumpElapsed -= (1.0f - 20.0f * dt / l) * dt;
    }
    const Vector rest = sub3(goalPoint, f.pos);
    // A remaining way that points against the step means the goal would be passed. Then, or when
    // the time is nearly up, x and z land exactly on the goal and the height does not go below it.
    const float afterX = rest.x - step.x, afterZ = rest.z - step.z;
    if (jumpElapsed >= jumpTotalTime - dt || afterX * step.x + afterZ * step.z <= 0.0f) {
        step.x = rest.x;
        step.z = rest.z;
        if (f.pos.y + step.y <= goalPoint.y) step.y = goalPoint.y - f.pos.y;
    } else if (step.y < 0.0f && f.pos.y + step.y <= goalPoint.y) {
        // Sinking to the goal's height before arriving horizontally: only half of the remaining
        // height is taken, so the owner stays above the goal until it is over it. From 0.4 m
        // above, a step of -0.5 becomes -0.2.
        step.y = (goalPoint.y - f.pos.y) * 0.5f;
    }
    // 10000 marks the flight as over. It has to stay larger than any jump's total time, and later
    // updates keep the owner on the goal's x and z because the clock is past the end.
    if (dot3(rest, rest) <= 0.0001f) jumpElapsed = 10000.0f;
    // The turn step runs after this, so with AlongTravel the owner faces the goal during the
    // flight.
    travelDirection = unit3(rest);
    travelSpeed = 1.0f;
    applyDisplacement(f, step);
    const bool notAbove = !(goalPoint.y < f.pos.y - 0.01f);
    // While scene flag 6 is set the finished jump is kept in its mode. An owner more than 1 cm
    // above the goal goes on descending first.
    if (jumpElapsed >= 10000.0f && notAbove && !sceneFlag(6)) {
        stopMove(true);
        return;
    }
    if (jumpElapsed >= jumpTotalTime && notAbove) {
        jumpElapsed = 10000.0f;
        if (f.owner->testFlagBit(kFlagRepeatLanding)) applyDisplacement(f, step);
    }
}

// ---- Turn step ----

void SceneObjectMoveControl::noneTurnStep(Frame& f) {
    Matrix44 m;
    f.owner->getPendingMatrix(&m);
    worldTurnTarget = {m.row[2].x, m.row[2].y, m.row[2].z, 0.0f};
    localTurnTarget = {0.0f, 0.0f, 1.0f, 0.0f};
}

// Answers true only in the update whose turn covers the remaining angle; callers use that to end
// the turn. An angle under 0.001 answers false, as does one that is not a number, and nothing is
// written to the owner then. All turning is about the owner's own up axis, so the height of the
// target does not tilt it.
bool SceneObjectMoveControl::turnToward(Frame& f, const Vector& target, float ratio) {
    Matrix44 m;
    if (f.actor)
        f.actor->getEngineMatrix(m);
    else
        f.owner->getPendingMatrix(&m);
    float dt = f.dt;
    if (f.bodyPhysics) dt *= f.owner->getSpeedFactor();
    const Vector up = unit3(m.row[1]);
    float angle = signedAngle(m.row[2], target, up);
    worldTurnTarget = {target.x, target.y, target.z, ratio};
    localTurnTarget = {dot3(target, unit3(m.row[0])), dot3(target, up), dot3(target, unit3(m.row[2])), ratio};
    if (!(std::fabs(angle) >= 0.001f)) return false;
    angle = wrapAngle(angle);
    float limit = ratio * getTurnSpeed();
    if (f.actor && !f.bodyPhysics) {
        if (f.kind == 4) {
            // Kind 4 without body physics faces its target in one update: with dt 1 and a limit of
            // pi any wrapped angle fits, whatever the ratio.
            dt = 1.0f;
            limit = kPi;
        } else if (f.kind == 5) {
            limit *= 2.0f;
        }
    }
    bool reached = false;
    float speed = 0.0f;
    if (!(optionWords_[0] & kOptionTurnAccelerate)) {
        // With a turn speed of 2 pi and dt 1/60 the limit per update is about 0.105. An angle of
        // 0.05 is covered now at speed 3 and counts as reached; a larger one turns at full speed
        // toward its sign.
        if (std::fabs(angle) <= limit * dt) {
            speed = dt > 0.0f ? std::clamp(angle / dt, -limit, limit) : 0.0f;
            reached = true;
        } else {
            speed = std::copysign(limit, angle);
        }
    } else {
        // Continues from the angular speed of the last turn. In this branch reached stays false,
        // so the caller does not end the turn.
        float w = angularSpeed;
        const float diff = angle - w;
        const float ts = getTurnSpeed();
        const float k = ts > 0.0f ? std::fabs(diff / ts) : 0.0f;
        float rate;
        bool accelerating = false;
        // For a non-zero diff this holds while the speed is within the turn speed or points away
        // from diff. Starting from rest, the product is zero and the deceleration rate applies:
        // 50.27 at dt 1/60 gives about 0.84 in the first update.
        if (std::fabs(w * k) <= std::fabs(diff) || w * diff <= 0.0f) {
            accelerating = diff * w > 0.0f;
            rate = accelerating ? turnAcceleration : turnDeceleration;
        } else {
            rate = ts > 0.0f ? (std::fabs(w) + 0.001f) / ts * turnDeceleration : 0.0f;
        }
        w += rate * dt * (diff > 0.0f ? 1.0f : diff < 0.0f ? -1.0f : 0.0f);
        const float cap = diff * w <= 0.0f ? turnDeceleration : turnAcceleration;
        w = std::clamp(w, -cap, cap);
        w = std::clamp(w, -std::fabs(limit), std::fabs(limit));
        speed = w;
        char line[64];
        std::snprintf(line, sizeof line, "turn %.1f diff %.1f", w * 180.0f / kPi, diff * 180.0f / kPi);
        debug::DebugDraw::drawText(250.0f, 10.0f, accelerating ? 0xff8080ffu : 0xffff8080u, line);
    }
    turnAxis = up;
    // Stored before the multiplier, so the accelerated turn of the next update starts from the
    // unscaled speed.
    angularSpeed = speed;
    float turn = speed * dt;
    if (stateFlags_ & kStateTurnMultiplier) turn *= turnMultiplier[0];
    Matrix44 out = m;
    // The three axes are normalised after the rotation so that rounding does not build up over
    // many updates. Row 3, the translation, stays as read.
    for (int r = 0; r < 3; ++r) out.row[r] = unit3(rotated(m.row[r], up, turn), m.row[r].w);
    bool finite = true;
    for (int r = 0; r < 3; ++r) finite = finite && finite3(out.row[r]);
    if (!finite) {
        reportDebugError(nullptr, __FILE__, __LINE__, detail::kRoleMoveControl,
                         "[MoveControl] turn mode %d toward (%f,%f,%f) gave no rotation; the owner keeps its facing <%s>",
                         turnMode_, target.x, target.y, target.z, f.owner->name().c_str());
        return false;
    }
    if (f.kind != kKindNoMatrixA && f.kind != kKindNoMatrixB) {
        f.owner->setMatrix(out, 0, 1);
        f.owner->requestMatrix(out);
    }
    return reached;
}

void SceneObjectMoveControl::turnStep(Frame& f) {
    // Read after the move step, so a move that ended in this update already counts as stopped for
    // the modes that face the travel.
    const bool moving = moveMode_ != Stop;
    Matrix44 m;
    f.owner->getPendingMatrix(&m);
    const Vector pos{m.row[3].x, m.row[3].y, m.row[3].z, 1.0f};
    const Vector forward{m.row[2].x, m.row[2].y, m.row[2].z, 0.0f};
    switch (turnMode_) {
        // Both modes take turnDirection as it is stored; no conversion from local space happens
        // here. They are the only ones that end with stopTurn(true).
        case ToDirection:
        case ToLocalDirection:
            if (turnToward(f, turnDirection, turnRatio)) stopTurn(true);
            return;
        // The three modes aim at the stored turnPoint, so ToObjectPosition does not follow its
        // object here. Only ToLocalPoint stops turning within 0.1 m; the others just guard against
        // a zero distance.
        case ToPointTurn:
        case ToObjectPosition:
        case ToLocalPoint: {
            const Vector d = sub3(turnPoint, pos);
            if (turnMode_ == ToLocalPoint && len3(d) <= 0.1f) return;
            if (len3(d) > 0.0f && turnToward(f, unit3(d), turnRatio)) stopTurn(false);
            return;
        }
        case TrackObject: {
            // The present facing is the fallback when the tracked object is gone or stands at the
            // owner's place.
            Vector target = forward;
            Scene* scene = Scene::getInstance();
            SceneObject* tracked = trackedObject != -1 && scene ? scene->findObject(trackedObject) : nullptr;
            if (tracked) {
                Matrix44 g;
                tracked->getGlobalMatrix(&g);
                const Vector d = sub3(g.row[3], pos);
                if (len3(d) > 0.0001f) target = d;
            }
            if (latchFlags & 1u) {
                noneTurnStep(f);
            } else {
                Vector dir = unit3(toParentSpace(f.owner, target, false));
                const float offset = getTurnOffset();
                if (offset != 0.0f) dir = rotated(dir, unit3(m.row[1]), offset);
                const Vector flat = unit3({dir.x, 0.0f, dir.z, 0.0f});
                // A cosine of 1 means no cone. Otherwise the turn ends as soon as the target, with
                // its offset and without its height, lies inside the cone: 0.866 accepts it within
                // 30 degrees.
                if (trackConeCos != 1.0f && dot3(flat, unit3(forward)) > trackConeCos) {
                    noneTurnStep(f);
                    stopTurn(false);
                } else if (turnToward(f, dir, turnRatio)) {
                    stopTurn(false);
                }
            }
            // An idle actor without body physics that faces its target within about 45 degrees
            // sets the latch and stops following from the next update on. It resumes once the
            // target leaves that range, which avoids constant small corrections. Moving or body
            // physics clears the latch.
            if (!f.bodyPhysics && (moveMode_ == Stop || moveMode_ == HardStop)) {
                Matrix44 now;
                f.owner->getPendingMatrix(&now);
                const bool facing = dot3(unit3(now.row[2]), unit3(target)) > 0.7f;
                latchFlags = facing ? latchFlags | 1u : latchFlags & ~1u;
            } else {
                latchFlags &= ~1u;
            }
            return;
        }
        case AlongTravel: {
            if (!moving) return noneTurnStep(f);
            // Without a usable travel direction the facing is kept, and the offset is left out
            // too; added to the facing, it would turn the owner further in each update.
            Vector dir = len3(travelDirection) < 0.00001f ? forward : travelDirection;
            const float offset = getTurnOffset();
            if (offset != 0.0f && len3(travelDirection) >= 0.00001f) dir = rotated(dir, unit3(m.row[1]), offset);
            float ratio = turnRatio;
            // Almost on the goal and almost standing, the travel direction is no longer
            // meaningful, so the turn ratio is dropped to zero.
            if (moveMode_ == ToPoint && len3(sub3(goalPoint, pos)) < 0.1f && travelSpeed < 0.2f) ratio = 0.0f;
            if (turnToward(f, dir, ratio)) stopTurn(false);
            return;
        }
        case AwayFromTravel:
            if (!moving) return noneTurnStep(f);
            if (turnToward(f, mul3(travelDirection, -1.0f), turnRatio)) stopTurn(false);
            return;
        case WithTravel:
        case WithTravelAlt:
            if (!moving) return noneTurnStep(f);
            if (turnToward(f, travelDirection, turnRatio)) stopTurn(false);
            return;
        // The same turn as WithTravel but without the test for movement: the owner also turns to
        // the last travel direction while stopped.
        case WithTravelAlways:
            if (turnToward(f, travelDirection, turnRatio)) stopTurn(false);
            return;
        // Takes the matrix over at once, without turn speed or multiplier. stopTurn is not called,
        // so it is written again in each update while the mode lasts.
        case ToTargetMatrix:
            if (f.kind != kKindNoMatrixA && f.kind != kKindNoMatrixB) {
                f.owner->setMatrix(targetMatrix, 0, 1);
                f.owner->requestMatrix(targetMatrix);
            }
            worldTurnTarget = {targetMatrix.row[2].x, targetMatrix.row[2].y, targetMatrix.row[2].z, 1.0f};
            localTurnTarget = {0.0f, 0.0f, 1.0f, 0.0f};
            return;
        default:
            return noneTurnStep(f);
    }
}

}  // namespace vireo::scene
