/*
 * Keeps a third-person camera behind a target. Each frame followFrame carries the stored points
 * along with the target, has solve find the wanted eye and aim, eases the real ones towards them
 * and copies the result to the actor. All of this works on one state, and solve both reads and
 * changes it, so its calls depend on each other. The settle value, taken from the eye's distance,
 * sets the lift of the next solve; that feedback is why a blocked view is solved several times.
 */
#include <app/common/field/camera/CameraActorContextTPS.h>

#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/camera/CameraMath.h>
#include <app/common/field/camera/CameraProbes.h>
#include <app/common/scene/core/Scene.h>

#include <algorithm>
#include <cmath>

namespace vireo::field::camera {
namespace {

constexpr float kHalfPi = 1.5707964f;
constexpr std::uint32_t kCameraSpeedKey = 1025;

// v turned about +Y: +Z towards +X for positive angles.
Vector turnedY(const Vector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Vector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w);
}
void moveTowards(Vector& v, const Vector& goal, float k) {
    v = Vector(v.x + (goal.x - v.x) * k, v.y + (goal.y - v.y) * k, v.z + (goal.z - v.z) * k, 1.0f);
}
float sandDistance() {
    const scene::Scene* s = scene::Scene::getInstance();
    return s ? s->fieldCameraParams().sandDistance : 4.7f;
}

}  // namespace

// Removes the dead zones, stretches the rest back to a full 200 and weakens the smaller axis so
// that a nearly straight push stays straight. With 200 and 100 after the dead zones the ratio is
// 0.5, and the smaller becomes 200 * (1 - sin 45 degrees), about 58.6; equal values stay as they
// are.
void CameraActorContextTPS::shapeInput(std::int32_t yaw, std::int32_t pitch, float* u, float* v) {
    float a = 200.0f / (200.0f - kYawDeadZone) * std::max(std::fabs(float(yaw)) - kYawDeadZone, 0.0f);
    float b = 200.0f / (200.0f - kPitchDeadZone) * std::max(std::fabs(float(pitch)) - kPitchDeadZone, 0.0f);
    // Without input both stay 0: the quotient below would be 0 / 0.
    const float bigger = std::max(a, b);
    if (bigger > 0.0f) {
        const float smaller = std::min(a, b);
        const float reduced = bigger * (1.0f - std::sin(kHalfPi - (smaller / bigger) * kHalfPi));
        if (a < b) a = reduced;
        else if (b < a) b = reduced;
    }
    *u = a;
    *v = b;
}

// Strengthens the easing on long frames: steps up to 1 give 1, a step of 2 gives 2, and from 3
// upwards it stays at 5.
float CameraActorContextTPS::smoothingPower(float step) {
    const float k = std::min(std::max(step - 1.0f, 0.0f), 2.0f);
    return 1.0f + k * k;
}

// Places the aim above the target and corrects it between ceiling and floor, changing the caller's
// lift as well. Each call also moves the height factor towards its goal, so refining passes
// advance it too.
Vector CameraActorContextTPS::computeAim(CameraActor& actor, float* lift) {
    const float goal = actor.riding ? 0.7f : 0.5f;
    const float rate = actor.riding ? 0.07f : 0.1f;
    state.aimHeightFactor += (goal - state.aimHeightFactor) * rate;
    Vector aim = state.targetPosition;
    aim.y += state.aimHeightFactor + 0.3f + *lift;
    aim.w = 1.0f;
    const Vector below(aim.x, aim.y - 1.0f, aim.z, 1.0f);
    const Vector above(aim.x, aim.y + 1.0f, aim.z, 1.0f);
    Vector hit, normal;
    if (castRayPoint(below, above, &hit, &normal, false, false)) {
        // A hit by the upward ray counts as a ceiling and keeps the aim 0.8 below it: with a
        // ceiling at 3.0 an aim at 2.5 drops to 2.2. Taking the same 0.3 off the lift leaves aim.y
        // - lift, and with it the eye's height in solve, unchanged.
        if (aim.y > hit.y - 0.8f) {
            const float cut = aim.y - (hit.y - 0.8f);
            aim.y -= cut;
            *lift -= cut;
        }
    } else if (castRayPoint(above, below, &hit, &normal, false, false)) {
        if (aim.y < hit.y + 0.4f) {
            const float cut = hit.y + 0.4f - aim.y;
            aim.y += cut;
            *lift -= cut;
        }
    }
    return aim;
}

// Finds the wanted eye and aim and returns whether a probe moved the eye. The target must not be
// null; followFrame checks that before calling.
bool CameraActorContextTPS::solve(CameraActor& actor, float step, bool refine) {
    const float scale = actor.distanceScale;
    const bool playerKind = target->isPlayerControlledKind();
    float u = 0.0f, v = 0.0f;
    shapeInput(actor.input.yaw, actor.input.pitch, &u, &v);

    state.easedSettle += (state.settle - state.easedSettle) * 0.33f;
    // An eased settle of 0.4 gives a lift of 1.05, and 0 gives 0.75.
    float lift = (state.easedSettle * 0.5f + 0.5f) * 1.5f;
    state.eyeHeight = state.desiredEyeHeight;
    Vector aim = computeAim(actor, &lift);

    Vector direction = unit(sub(refine ? state.desiredEye : state.eye, aim));
    // Input counts only in the first pass of a frame; refining passes would turn and raise the
    // camera again.
    if (!refine) {
        const float setting = float(cameraConfigValue(kCameraSpeedKey));
        const float speed = (setting / 5.0f * kCameraSpeedStep + 1.0f) * 0.15f * step;
        if (actor.input.pitch != 0) {
            state.desiredEyeHeight -= sign(float(actor.input.pitch)) * v / 100.0f * (0.9f * scale + 0.1f) * speed;
            const float low = (isPhoto() || playerKind ? -3.0f : -1.0f) * scale;
            state.desiredEyeHeight = std::clamp(state.desiredEyeHeight, low, 6.0f * scale);
        }
        if (actor.input.yaw != 0)
            direction = turnedY(direction, sign(float(actor.input.yaw)) * u / 100.0f * (0.3f * scale + 0.7f) * speed);
    }

    float lower = kBaseDistance * scale;
    float upper = actor.baseDistance * scale;
    const bool sand = target->isKind45();
    // On this kind the scene's distance can only tighten both limits, never widen them.
    if (sand) {
        lower = std::min(lower, sandDistance());
        upper = std::min(upper, sandDistance());
    }
    const float p = smoothingPower(step);
    // A negative product means the eye has crossed to the other side of the aim. Keeping the old
    // direction at a distance of 0.1 prevents the view from flipping round.
    if (dot(direction, state.direction) < 0.0f) {
        direction = state.direction;
        state.distance = 0.1f;
    } else {
        if (state.distance < lower) state.distance = lower;
        else if (state.distance > upper) state.distance = upper;
    }
    // Capped at 1 so that a long frame lands on the goal instead of passing it. Targets that match
    // none of the cases below keep their distance within the limits.
    const float rate = std::min(1.0f, kDistanceEaseRate * p);
    if (playerKind) state.distance += (lower - state.distance) * rate;
    else if (target->isSingleMotionKind2())
        state.distance += ((actor.baseDistance + kBaseDistance) / 2.0f * scale - state.distance) * rate;
    else if (sand) state.distance += (sandDistance() - state.distance) * rate;

    state.direction = direction;
    Vector c = addPoint(aim, scaled(direction, state.distance));
    // Height comes from the stored eye height, not from the direction, so the eye's true distance
    // from the aim can differ from state.distance.
    c.y = aim.y + state.desiredEyeHeight - lift;
    // Raises the aim for a low camera so that it looks upwards: nothing at a height of -0.5, 0.8
    // at -3. This follows the line above because the eye must not rise with it.
    if (playerKind && state.eyeHeight < -0.5f) aim.y += (state.eyeHeight + 0.5f) / -2.5f * 0.8f;

    bool collided = false;
    Vector hit, normal;
    const Vector lowered(c.x, c.y - 0.2f, c.z, 1.0f);
    // A half-size sphere first looks for obstacles between aim and eye, then for ground within 0.2
    // under the eye. The 0.2 added to the hit keeps the eye off that ground.
    if (castSpherePoint(aim, c, kCollisionRadius * 0.5f, &hit, &normal, refine, false) ||
        castSpherePoint(c, lowered, kCollisionRadius * 0.5f, &hit, &normal, refine, false)) {
        c = Vector(hit.x, hit.y + 0.2f, hit.z, 1.0f);
        collided = true;
    }
    // The full-size sphere then pushes the eye towards the aim until it clears the surface by the
    // radius, stopping 0.01 short of the aim. If both points coincide, the direction is zero and
    // nothing moves.
    if (castSpherePoint(aim, c, kCollisionRadius, &hit, &normal, false, false)) {
        const float toAim = c.distance3(aim);
        const Vector uDir = toAim > 0.0f ? unit(sub(aim, c)) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector e = addPoint(hit, scaled(normal, kCollisionRadius));
        const float m = toAim > 0.0f ? toAim - 0.01f : 1.0f;
        c = addPoint(c, scaled(uDir, std::min(dot(sub(e, c), uDir), m)));
        collided = true;
    }

    state.desiredEye = c;
    state.desiredAim = aim;
    const float top = kMaxDistanceFactor * scale;
    const float d = std::min(state.desiredEye.distance3(state.desiredAim), top);
    // Runs from 0 at the lower distance to 1 at the top one. The next line sets a floor that rises
    // as the eye comes close: at scale 1 a distance of 4 gives 0.3, a distance of 1 gives 0.6.
    float settle = (d - lower) / (top - lower);
    settle = std::max(settle, (1.0f - std::min(scale, d / 2.0f)) * 0.6f + 0.3f);
    state.settle = settle;
    return collided;
}

// Relies on the virtual solve, so the photo context shares this frame logic with its own view.
// Without a target nothing changes, not even the actor.
void CameraActorContextTPS::followFrame(CameraActor& actor, float step, float eyeRate, float aimRate) {
    if (!target) return;
    Vector now;
    target->position(&now);
    // Shifting all four points by the target's movement leaves the easing below to deal only with
    // motion relative to the target; otherwise the camera would trail behind a runner.
    const Vector moved = sub(now, state.targetPosition);
    state.eye = addPoint(state.eye, moved);
    state.desiredEye = addPoint(state.desiredEye, moved);
    state.aim = addPoint(state.aim, moved);
    state.desiredAim = addPoint(state.desiredAim, moved);
    state.targetPosition = now;

    Vector jump;
    target->jumpTerm(&jump, actor.input.movement.y);
    state.aim = addPoint(state.aim, jump);
    state.desiredAim = addPoint(state.desiredAim, jump);

    const float savedSettle = state.settle, savedEased = state.easedSettle;
    if (solve(actor, step, false)) {
        Vector bestEye = state.desiredEye, bestAim = state.desiredAim;
        float bestSettle = state.settle;
        float lastDirection = 0.0f;
        bool oscillated = false;
        for (std::int32_t pass = 0; pass < kRefinePasses; ++pass) {
            const Vector beforeEye = state.desiredEye, beforeAim = state.desiredAim;
            const float before = state.settle;
            solve(actor, step, true);
            const float change = state.settle - before;
            const float direction = sign(change);
            // A settle that rises in one pass and falls in another would swing between two
            // solutions and make the view shake, so the search ends here.
            if (lastDirection != 0.0f && direction != 0.0f && direction != lastDirection) {
                state.settle = savedSettle;
                oscillated = true;
                break;
            }
            if (direction != 0.0f) lastDirection = direction;
            // The first pass never counts as converged. From the second on, a tiny change ends the
            // search with the values from before that pass.
            if (pass >= 1 && std::fabs(change) < kConvergenceThreshold) {
                bestEye = beforeEye;
                bestAim = beforeAim;
                bestSettle = before;
                break;
            }
            // Prefers the lowest settle and, on a tie, the eye closest to last frame's, which
            // avoids jumps between equal solutions.
            if (state.settle < bestSettle ||
                (state.settle == bestSettle &&
                 state.desiredEye.distance3(state.previousEye) <= bestEye.distance3(state.previousEye))) {
                bestEye = state.desiredEye;
                bestAim = state.desiredAim;
                bestSettle = state.settle;
            }
        }
        state.desiredEye = bestEye;
        state.desiredAim = bestAim;
        state.settle = bestSettle;
        // Puts back both settle values, since the passes have also advanced the eased one;
        // otherwise the lift would creep while the camera rests against a wall.
        if (oscillated || std::fabs(state.settle - savedSettle) < kSettleThreshold) {
            state.settle = savedSettle;
            state.easedSettle = savedEased;
        }
    }

    const float p = smoothingPower(step);
    moveTowards(state.eye, state.desiredEye, std::min(1.0f, eyeRate * p));
    moveTowards(state.aim, state.desiredAim, std::min(1.0f, aimRate * p));
    state.previousEye = state.eye;
    writeBack(actor);
}

void CameraActorContextTPS::update(CameraActor& actor, float step) {
    followFrame(actor, step, kEyeFollowRate, kAimFollowRate);
}

void CameraActorContextTPS::writeBack(CameraActor& actor) {
    actor.eye = state.eye;
    actor.aim = state.aim;
    actor.targetPosition = state.targetPosition;
}

void CameraActorContextTPS::reset(CameraActor& actor, bool useYaw, float yaw) {
    const float scale = actor.distanceScale;
    // With a small scale the top distance can lie under the base distance, and the smaller one
    // wins.
    state.distance = std::min(kBaseDistance, kMaxDistanceFactor * scale);
    actor.baseDistance = kBaseDistance;
    state.eyeHeight = state.desiredEyeHeight = 0.5f * scale + 1.5f;
    state.settle = state.easedSettle = 0.4f;
    if (target) target->position(&state.targetPosition);
    float lift = (state.easedSettle * 0.5f + 0.5f) * 1.5f;
    state.aim = state.desiredAim = computeAim(actor, &lift);
    float facing = yaw;
    if (!useYaw) {
        Vector y(0.0f, 0.0f, 0.0f, 0.0f);
        if (target) target->yaw(&y);
        facing = y.x;
    }
    // The direction points from the aim to the eye, so a facing of 0 puts the camera on the -Z
    // side, behind the target.
    state.direction = turnedY(Vector(0.0f, 0.0f, -1.0f, 0.0f), facing);
    Vector e = addPoint(state.aim, scaled(state.direction, state.distance));
    // The 0.4 repeats the settle value set above, and the two must change together. At scale 1 the
    // eye height is 2.0 and the lift 1.05, so the eye sits 0.95 above the aim.
    e.y = state.aim.y + state.eyeHeight - (0.4f * 0.5f + 0.5f) * 1.5f;
    state.eye = state.previousEye = state.desiredEye = e;
    // Input must be cleared first: turning speed grows with the step, and 1000 would spin the
    // view. The large step brings the easing to its cap of 5.
    actor.clearInput();
    update(actor, 1000.0f);
}

// The cast relies on the photo slot holding a context derived from this class, as the actor's
// constructor arranges. From other contexts only the heading is kept, taken level from the actor's
// present eye.
void CameraActorContextTPS::activate(CameraActor& actor, std::int32_t previous) {
    if (previous == CameraActor::kPhoto) {
        // Back from the photo mode: the follow state goes on from where the photo camera was.
        if (const auto* photo = static_cast<const CameraActorContextTPS*>(actor.context(CameraActor::kPhoto))) {
            state = photo->state;
            writeBack(actor);
            return;
        }
    }
    state.settle = state.easedSettle = 0.0f;
    state.distance = actor.baseDistance;
    if (target) target->position(&state.targetPosition);
    state.direction = unit(Vector(actor.eye.x - state.targetPosition.x, 0.0f, actor.eye.z - state.targetPosition.z, 0.0f));
}

void CameraActorContextTPS::setHeightScale(CameraActor&, float s) {
    state.eyeHeight = state.desiredEyeHeight = 0.5f * s + 1.5f;
}

void CameraActorContextTPS::turnTo(CameraActor& actor, float, float yaw) {
    const Vector wanted = turnedY(Vector(0.0f, 0.0f, -1.0f, 0.0f), yaw);
    // A camera already on the rear half goes kTurnAngle to one side of straight behind; one in
    // front keeps its direction. The cross product picks the side it is on: at yaw 0 a direction
    // with negative x gives a positive value and a positive turn, which leads to negative x again.
    if (dot(wanted, state.direction) > 0.0f) {
        const float crossY = wanted.z * state.direction.x - wanted.x * state.direction.z;
        state.direction = turnedY(Vector(0.0f, 0.0f, -1.0f, 0.0f), yaw + (crossY >= 0.0f ? kTurnAngle : -kTurnAngle));
    }
    const float lift = (state.easedSettle * 0.5f + 0.5f) * 1.5f;
    Vector e = addPoint(state.aim, scaled(state.direction, state.distance));
    e.y = state.aim.y + state.eyeHeight - lift;
    state.eye = e;
    writeBack(actor);
}

void CameraActorContextTPS::syncToEye(CameraActor& actor, const Vector& eye) {
    if (target) target->position(&state.targetPosition);
    float lift = (state.easedSettle * 0.5f + 0.5f) * 1.5f;
    state.aim = state.desiredAim = computeAim(actor, &lift);
    state.eye = state.previousEye = state.desiredEye = Vector(eye.x, eye.y, eye.z, 1.0f);
    state.distance = kBaseDistance;
    // Turns the given eye back into a stored height, so that later frames go on from there: an eye
    // 1.7 above the aim gives 2.0. The aim must be computed before this.
    state.eyeHeight = state.desiredEyeHeight = (eye.y - state.aim.y - 0.7f) * 2.0f;
    state.direction = unit(sub(state.eye, state.aim));
    writeBack(actor);
}

}  // namespace vireo::field::camera
