// The Bullet program: launch turn and spread, straight, falling or homing flight, the ray
// ahead that stops a bullet on its target.
#include <app/common/battle/damage/BattleDamageSourceControl.h>
#include <app/common/battle/damage/BattleMagicControlBullet.h>
#include <app/common/battle/main/BattleServices.h>
#include <util/lib_gf/ProgramRandom.h>

#include <Kiva/Engine/Common/Math/Quaternion.h>

#include <cmath>

namespace vireo::battle {

namespace {

// Flies a single projectile whose whole course is kept in the program object. The first update
// only launches: it reads the row's parameters, picks an aim point, turns and spreads the heading,
// and requests the first matrix. Later updates read the pending matrix back, adjust yaw and pitch
// by homing or gravity, test the coming step with a ray and request the next matrix. `matrix`
// keeps the start of the latest step, and a hit puts the object back there. Angles are held in
// degrees and converted at the calls to the radian helpers.
constexpr const char* kKind = "Bullet";
constexpr std::uint32_t kRayFilter = 1024;
using Vector = Varn::Kiva::Engine::Math::Vector;
using Matrix44 = Varn::Kiva::Engine::Math::Matrix44;

// With limit 30, 50 becomes 30 and -40 becomes -30. With limit -5 the inner call gives at least 5
// and the outer one then always gives -5.
float clampTo(float v, float limit) {
    // -limit..limit as the row gives it; a negative limit pins the turn to it.
    return std::fmin(std::fmax(v, -limit), limit);
}

// Row 2 is the forward axis; it is normalized because a scaled matrix would otherwise change the
// length.
Vector forwardOf(const Matrix44& m) {
    Vector f(m.row[2].x, m.row[2].y, m.row[2].z, 0.0f);
    f.normalize3(f);
    return f;
}

}  // namespace

IBattleMagicControl* BattleMagicControlBullet::create() { return new BattleMagicControlBullet(); }

// Measures from `matrix.row[3]`, so `matrix` must be refreshed before the call. Without a live
// target it returns false and leaves d as it was.
bool BattleMagicControlBullet::aimDirection(BattleDamageSourceControl* control, Vector& d) const {
    const std::int32_t target = control->targetHandle();
    if (!control->isCharaLive(target)) return false;
    Vector aim;
    control->getAimPosition(aim, target);
    aim.x += aimOffset.x, aim.y += aimOffset.y, aim.z += aimOffset.z;
    // Comes after the offset so that the stage height replaces the y of the aim point completely;
    // the sideways offset still counts.
    if (aimAtStage != 0) aim.y = stageHeight;
    d = Vector(aim.x - matrix.row[3].x, aim.y - matrix.row[3].y, aim.z - matrix.row[3].z, 0.0f);
    d.normalize3(d);
    return true;
}

// Limits a proposed turn to the axes and signs the row allows. Modes 1 and 2 keep yaw or pitch
// alone; 4 and 6 leave yaw free but block one sign of pitch; 3 and 5 block the same signs and drop
// yaw as well. Mode 3 turns (10, -5) into (0, -5) and (10, 5) into (0, 0).
void BattleMagicControlBullet::applyTurnMode(float& dy, float& dp) {
    switch (turnMode) {
    case 1: dp = 0.0f; break;
    case 2: dy = 0.0f; break;
    case 3:
        if (dp > 0.0f) dy = dp = 0.0f;
        else dy = 0.0f;
        break;
    case 4:
        if (dp > 0.0f) dp = 0.0f;
        break;
    case 5:
        if (dp < 0.0f) dy = dp = 0.0f;
        else dy = 0.0f;
        break;
    case 6:
        if (dp < 0.0f) dp = 0.0f;
        break;
    case 7:
        // This mode writes the member itself, so callers must add dp to `pitch` after the call,
        // not before. When homing, it levels the flight even during the delay.
        pitch = 0.0f;
        dp = 0.0f;
        break;
    default: break;
    }
}

// Order matters here: the stage height, the aim offset and the matrix must all be set before
// `aimDirection` reads them.
void BattleMagicControlBullet::launch(BattleDamageSourceControl* control, std::int32_t object) {
    std::int32_t p[16];
    control->loadParameters(p);
    state = 1;
    elapsed = 0.0f;
    speed = float(p[0]) * control->magicSpeedScale();
    gravity = float(p[3]) / 1000.0f;
    pierce = p[4];
    turnMode = p[5];
    if (p[6] != 0) {
        homing = 1;
        // The divisor is in hundredths and the delay in sixtieths of a second: 800 and 30 mean an
        // eighth of the remaining angle per 1/30 second, starting after 0.5 s. Homing is on only
        // for a nonzero value, so the later division is never by zero.
        homingDivisor = float(p[6]) / 100.0f;
        homingDelay = float(p[7]) / 60.0f;
    } else {
        homing = 0;
        homingDivisor = homingDelay = 0.0f;
    }
    noRayTest = p[10];
    aimAtStage = p[11];
    if (aimAtStage != 0) stageHeight = control->stageHeight();
    keepHomingWhenStopped = p[14];
    maxTurn = p[2];
    if (p[12] != 0 || p[13] != 0) {
        const float inner = float(p[12]) / 100.0f;
        // Picks a distance between the two radii: 100 and 300 with a draw of 0.5 give 1 + 0.5 * 2
        // = 2. It is drawn once per launch, so a homing bullet keeps steering for the same point
        // beside its target.
        const float radius = inner + Gf::randomFloat() * (float(p[13]) / 100.0f - inner);
        const float angle = Gf::randomFloat() * 360.0f * magic::kDegree;
        aimOffset = Varn::Kiva::Engine::Math::Quaternion::fromAngleY(angle).rotateVector(Vector(0, 0, radius, 1));
        aimOffset.w = 1.0f;
    }
    magic::readPending(object, matrix);
    const Vector forward = forwardOf(matrix);
    // The row's angle offsets shift the heading first, so the turn toward the target and its limit
    // are measured from the shifted heading.
    yaw = yawOf(forward) / magic::kDegree + float(p[8]);
    pitch = pitchOf(forward) / magic::kDegree + float(p[9]);
    float dy = 0.0f, dp = 0.0f;
    Vector d;
    if (aimDirection(control, d)) {
        // Wrapping picks the short way round: from yaw 170 to -170 the difference -340 becomes 20.
        // A limit of 15 cuts it to 15, and the sum 185 is wrapped to -175 below.
        dy = clampTo(magic::wrapOnce(yawOf(d) / magic::kDegree - yaw), float(maxTurn));
        dp = clampTo(magic::wrapOnce(pitchOf(d) / magic::kDegree - pitch), float(maxTurn));
    }
    if (p[1] != 0) {
        // Values up to 1000 are whole degrees, larger ones are thousandths above 1000: 1500 means
        // 0.5 degrees. The spread is added after the limit, so a shot may end up beyond `maxTurn`,
        // and it applies without a target too.
        const float s = p[1] > 1000 ? float(p[1] - 1000) / 1000.0f : float(p[1]);
        dy += Gf::randomFloat() * 2.0f * s - s;
        dp += Gf::randomFloat() * 2.0f * s - s;
    }
    // Runs after the spread so that a blocked axis gets no random turn either.
    applyTurnMode(dy, dp);
    yaw = magic::wrapOnce(yaw + dy);
    pitch = magic::wrapOnce(pitch + dp);
    // Saved because the rotation below overwrites the whole matrix.
    const Vector position = matrix.row[3];
    magic::rotationFromYawPitch(matrix, yaw * magic::kDegree, pitch * magic::kDegree);
    direction = forwardOf(matrix);
    direction.w = 1.0f;
    matrix.row[3] = position;
    magic::place(kKind, object, matrix, state);
}

std::int32_t BattleMagicControlBullet::update(BattleDamageSourceControl* control, std::int32_t object,
                                              std::int32_t stepMs) {
    if (control == nullptr || !control->hasSource() || state == 2) return 0;
    // `start` reaches this branch with step 0, so launching must come before the test for an empty
    // step.
    if (state == 0) {
        launch(control, object);
        return 0;
    }
    const float dt = float(stepMs) / 1000.0f;
    // Leaving before the matrix is read keeps `matrix` at the start of the last real move, which
    // `onHit` needs.
    if (dt == 0.0f) return 0;
    magic::readPending(object, matrix);
    elapsed += dt;
    float dist = speed * dt;
    // The step counted in frames of 1/30 second; 33 ms gives 0.99.
    const float f = dt * 30.0f;
    if (homing != 0) {
        if (stopped == 0 || keepHomingWhenStopped != 0) {
            const Vector forward = forwardOf(matrix);
            yaw = yawOf(forward) / magic::kDegree;
            pitch = pitchOf(forward) / magic::kDegree;
            Vector d;
            if (aimDirection(control, d)) {
                // Takes a share of the remaining angle, so the turn eases off as the bullet lines
                // up: 40 degrees with divisor 8 and f = 0.99 gives 4.95.
                float dy = magic::wrapOnce(yawOf(d) / magic::kDegree - yaw) / homingDivisor * f;
                float dp = magic::wrapOnce(pitchOf(d) / magic::kDegree - pitch) / homingDivisor * f;
                applyTurnMode(dy, dp);
                // Until the delay is over, yaw and pitch keep the heading just read from the
                // matrix, unless the turn mode changed the pitch.
                if (elapsed >= homingDelay) {
                    yaw = magic::wrapOnce(yaw + dy);
                    pitch = magic::wrapOnce(pitch + dp);
                }
                Matrix44 r;
                magic::rotationFromYawPitch(r, yaw * magic::kDegree, pitch * magic::kDegree);
                direction = forwardOf(r);
                direction.w = 1.0f;
            }
        }
    } else if (gravity != 0.0f && dist != 0.0f) {
        // At frame rates far from 30 a second the distance is taken per 30-a-second frame,
        // so that the bend per second does not follow the frame rate.
        const float per = f < 0.75f || f > 1.5f ? dist / f : dist;
        // `direction` is not normalized again, so the sideways speed holds while the fall grows.
        // With speed 10, gravity 0.5 and dt 0.1, f is 3 and `per` is 1/3, so y drops by 0.15, as
        // much as three single frames at 0.05.
        direction.y -= gravity * dt / per;
        yaw = yawOf(direction) / magic::kDegree;
        pitch = pitchOf(direction) / magic::kDegree;
    }
    const Vector position = matrix.row[3];
    Vector step(direction.x * dist, direction.y * dist, direction.z * dist, 0.0f);
    const std::int32_t target = control->targetHandle();
    // The ray covers exactly this step's path, so a fast bullet cannot jump over its target
    // between two updates. A hit on another object, or on the target when it is dead or the part
    // is not hittable, leaves the step whole.
    if (noRayTest == 0 && control->isCharaLive(target)) {
        BattleRayHit hit;
        const Vector to(position.x + step.x, position.y + step.y, position.z + step.z, 1.0f);
        if (battleServices().physicsRay(position, to, kRayFilter, &hit) && hit.object != -1 &&
            hit.object == control->charaSceneObject(target) && !control->isCharaDead(target) && hit.hittable) {
            // A bullet that does not pierce ends its step on the hit point and keeps speed 0, so
            // it stays there in later updates. A piercing one flies its full step.
            if (pierce == 0 && speed != 0.0f) {
                step = Vector(hit.point.x - position.x, hit.point.y - position.y, hit.point.z - position.z, 0.0f);
                speed = 0.0f;
                dist = 0.0f;
            }
            // Set for piercing bullets as well: they fly on but no longer home, unless
            // `keepHomingWhenStopped` is set.
            stopped = 1;
        }
    }
    // `matrix` keeps where this update began: a hit puts the projectile back there.
    Matrix44 next;
    magic::rotationFromYawPitch(next, yaw * magic::kDegree, pitch * magic::kDegree);
    next.row[3] = Vector(position.x + step.x, position.y + step.y, position.z + step.z, 1.0f);
    // If `next` is broken, state becomes 2 and later updates return at once, while `matrix` still
    // holds the position read at the start.
    magic::place(kKind, object, next, state);
    return 0;
}

// Applies to a hit on any character, not just the target. Speed is not changed, so a bullet that
// is still moving flies on from the restored place at the next update.
std::int32_t BattleMagicControlBullet::onHit(BattleDamageSourceControl* control, std::int32_t) {
    stopped = 1;
    magic::handBackTo(control, matrix);
    return 0;
}

}  // namespace vireo::battle
