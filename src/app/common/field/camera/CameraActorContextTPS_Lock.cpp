/*
 * Each update re-reads both target positions, solves a collision-limited eye and aim from them,
 * then eases the shown pair towards that result and hands it to the actor. desiredEye carries over
 * between frames, so the stick moves the last solved eye and not the shown one. activate and reset
 * share take, which fills the two positions before aimPoint reads them.
 */
#include <app/common/field/camera/CameraActorContextTPS_Lock.h>

#include <app/common/field/camera/CameraMath.h>
#include <app/common/field/camera/CameraProbes.h>

#include <algorithm>
#include <cmath>

namespace vireo::field::camera {
namespace {

// Closes the share k of the remaining gap on each call: with k 0.2 a gap of 10 becomes 8, then
// 6.4.
void moveTowards(Vector& v, const Vector& goal, float k) {
    v = Vector(v.x + (goal.x - v.x) * k, v.y + (goal.y - v.y) * k, v.z + (goal.z - v.z) * k, 1.0f);
}

}  // namespace

Vector CameraActorContextTPS_Lock::aimPoint() const {
    return addPoint(lockPosition, scaled(sub(playerPosition, lockPosition), 0.3f));
}

Vector CameraActorContextTPS_Lock::desiredEyeFor(float x) const {
    const float d = lockPosition.distance3(playerPosition);
    const Vector n = unit(sub(playerPosition, lockPosition));
    // With x 1 and the targets 10 apart, the eye stands 6 - 3 * 10 / 15 = 4 behind the heroine.
    return addPoint(playerPosition, scaled(n, 6.0f * x + (3.0f * x - 6.0f * x) * d / 15.0f));
}

Vector CameraActorContextTPS_Lock::limitEye(const Vector& from, const Vector& direction, float x) const {
    const Vector wanted = desiredEyeFor(x);
    const float a = aimPoint().distance3(wanted);
    const float t = std::clamp(a / (x * 30.0f), 0.0f, 1.0f);
    Vector candidate = addPoint(from, scaled(unit(direction), a));
    // The allowed radius shrinks as a grows. With x 1 and the targets 10 apart, a is 7 + 4 = 11, t
    // about 0.37 and u about 4.5.
    const float u = 6.0f * x + (2.0f * x - 6.0f * x) * t;
    if (candidate.distance3(wanted) > u) candidate = addPoint(wanted, scaled(unit(sub(candidate, wanted)), u));
    return candidate;
}

void CameraActorContextTPS_Lock::take(CameraActor& actor) {
    if (!hasTargets()) {
        eye = desiredEye = actor.eye;
        aim = desiredAim = actor.aim;
        return;
    }
    player_->liftedPosition(&playerPosition, 1.0f);
    lock_->liftedPosition(&lockPosition, 1.0f);
    eye = desiredEye = actor.eye;
    aim = desiredAim = aimPoint();
}

void CameraActorContextTPS_Lock::activate(CameraActor& actor, std::int32_t) { take(actor); }

void CameraActorContextTPS_Lock::reset(CameraActor& actor, bool, float) { take(actor); }

void CameraActorContextTPS_Lock::update(CameraActor& actor, float step) {
    if (!hasTargets()) return;
    Vector p, l;
    player_->liftedPosition(&p, 1.0f);
    lock_->liftedPosition(&l, 1.0f);
    // The comparison is with the stored position, so jitter is ignored while slow drift still adds
    // up until it passes 0.001.
    if (p.distance3(playerPosition) > 0.001f) playerPosition = p;
    if (l.distance3(lockPosition) > 0.001f) lockPosition = l;
    solve(actor, step);
    moveTowards(eye, desiredEye, 0.2f);
    moveTowards(aim, desiredAim, 0.2f);
    actor.eye = eye;
    actor.aim = aim;
}

void CameraActorContextTPS_Lock::solve(CameraActor& actor, float step) {
    const float x = actor.lockOnRate;
    const Vector a = aimPoint();
    const Vector r = sub(desiredEye, a);
    const Vector side = unit(Vector(-r.z, 0.0f, r.x, 0.0f));
    Vector moved = desiredEye;
    if (actor.input.pitch != 0) moved.y -= float(actor.input.pitch) / 100.0f * step * 0.4f;
    if (actor.input.yaw != 0) moved = addPoint(moved, scaled(side, -float(actor.input.yaw) / 100.0f * step * 0.4f));
    Vector c = limitEye(a, sub(moved, a), x);

    Vector hit, normal;
    const Vector lowered(c.x, c.y - 0.2f, c.z, 1.0f);
    if (castSpherePoint(a, c, 0.1f, &hit, &normal, true, false) ||
        castSpherePoint(c, lowered, 0.1f, &hit, &normal, true, false))
        c = Vector(hit.x, hit.y + 0.2f, hit.z, 1.0f);
    if (castSpherePoint(a, c, kCollisionRadius, &hit, &normal, false, true)) {
        const float toAim = c.distance3(a);
        const Vector u = toAim > 0.0f ? unit(sub(a, c)) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
        // e is the centre of a sphere resting on the surface. Only its offset along the line to
        // the aim is applied, so the eye slides along that line, and m stops it 0.01 before the
        // aim.
        const Vector e = addPoint(hit, scaled(normal, kCollisionRadius));
        const float m = toAim > 0.0f ? toAim - 0.01f : 1.0f;
        c = addPoint(c, scaled(u, std::min(dot(sub(e, c), u), m)));
    }
    desiredEye = c;
    desiredAim = a;
    actor.aim = a;
}

}  // namespace vireo::field::camera
