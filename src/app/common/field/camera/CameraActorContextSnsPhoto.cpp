/*
 * Runs the photo view on top of the follow camera's frame: the inherited followFrame calls the
 * solve given here, smooths the result and writes it to the actor. Entry from the follow context
 * copies its state twice, once to work on and once for reset. The aim is built from the target
 * position stored at entry plus the pans, so a target that walks on does not take the aim's goal
 * with it.
 */
#include <app/common/field/camera/CameraActorContextSnsPhoto.h>

#include <app/common/field/FieldCameraServices.h>
#include <app/common/field/camera/CameraMath.h>
#include <app/common/field/camera/CameraProbes.h>

#include <algorithm>
#include <cmath>

namespace vireo::field::camera {
namespace {

constexpr std::uint32_t kCameraSpeedKey = 1025;

Vector turnedY(const Vector& v, float a) {
    const float c = std::cos(a), s = std::sin(a);
    return Vector(v.x * c + v.z * s, v.y, -v.x * s + v.z * c, v.w);
}

}  // namespace

// Entry from any context but follow takes the base activation and leaves the saved state, the
// stored target and the pans as they were.
void CameraActorContextSnsPhoto::activate(CameraActor& actor, std::int32_t previous) {
    if (previous != CameraActor::kFollow || !follow_) {
        CameraActorContextTPS::activate(actor, previous);
        return;
    }
    state = follow_->state;
    saved = follow_->state;
    workingTarget = state.targetPosition;
    pan[0] = pan[1] = 0.0f;
    writeBack(actor);
}

void CameraActorContextSnsPhoto::reset(CameraActor& actor, bool, float) {
    state = saved;
    workingTarget = saved.targetPosition;
    pan[0] = pan[1] = 0.0f;
    writeBack(actor);
}

void CameraActorContextSnsPhoto::update(CameraActor& actor, float step) {
    followFrame(actor, step, kSmoothingRate, kSmoothingRate);
    // Keeps the distance the probes left. If a wall cuts 4 down to 2.5, the next zoom starts at
    // 2.5 and the view does not spring back once the wall is gone.
    state.distance = state.desiredEye.distance3(state.desiredAim);
}

// A refining pass starts from the last wanted eye and skips pan, tilt, turn and zoom, as the same
// input would otherwise count several times in one frame.
bool CameraActorContextSnsPhoto::solve(CameraActor& actor, float step, bool refine) {
    const float scale = actor.distanceScale;
    float u = 0.0f, v = 0.0f;
    shapeInput(actor.input.yaw, actor.input.pitch, &u, &v);
    state.easedSettle += (state.settle - state.easedSettle) * 0.33f;
    // A setting of 0 gives a factor of 1, and each 5 units add one kCameraSpeedStep.
    const float speedFactor = float(cameraConfigValue(kCameraSpeedKey)) / 5.0f * kCameraSpeedStep + 1.0f;
    const float speed = speedFactor * 0.15f * step;

    Vector direction = unit(sub(refine ? state.desiredEye : state.eye, state.desiredAim));
    const Vector sideways = unit(Vector(-direction.z, 0.0f, direction.x, 0.0f));
    if (!refine) {
        pan[0] = std::clamp(pan[0] + float(actor.input.pan0) * speed, -0.5f, 0.5f);
        pan[1] = std::clamp(pan[1] + float(actor.input.pan1) * speed, -0.5f, 0.5f);
    }
    // The aim: the target at entry moved by the pans across and up the view.
    Vector aim = addPoint(workingTarget, scaled(sideways, pan[0]));
    // Adds the height the aim had above the target at entry, so the view opens without a vertical
    // jump.
    aim.y += pan[1] + (saved.desiredAim.y - saved.targetPosition.y);

    if (!refine) {
        if (actor.input.pitch != 0) {
            // The photo eye below does not use this height. It matters on return, when the follow
            // context takes over this state.
            state.desiredEyeHeight -= sign(float(actor.input.pitch)) * v / 100.0f * (0.9f * scale + 0.1f) * speed;
            state.desiredEyeHeight = std::clamp(state.desiredEyeHeight, -3.0f * scale, 6.0f * scale);
            // Tilt about the horizontal axis, within 50 degrees of the horizontal.
            const float horizontal = std::sqrt(direction.x * direction.x + direction.z * direction.z);
            // Working on the angle lets the tilt stop at the limit without changing the heading; a
            // view exactly along the vertical has no heading and falls back to -Z.
            float elevation = std::atan2(direction.y, horizontal);
            elevation -= sign(float(actor.input.pitch)) * v / 100.0f * speed;
            elevation = std::clamp(elevation, -kMaxTilt, kMaxTilt);
            const Vector flat = horizontal > 0.0f ? Vector(direction.x / horizontal, 0.0f, direction.z / horizontal, 0.0f)
                                                  : Vector(0.0f, 0.0f, -1.0f, 0.0f);
            direction = Vector(flat.x * std::cos(elevation), std::sin(elevation), flat.z * std::cos(elevation), 0.0f);
        }
        if (actor.input.yaw != 0)
            direction = turnedY(direction, sign(float(actor.input.yaw)) * u / 100.0f * (0.3f * scale + 0.7f) * speed);
        if (actor.input.zoomIn) state.distance -= 0.1f * step;
        if (actor.input.zoomOut) state.distance += 0.1f * step;
    }
    // A direction more than 90 degrees from the last one means the eye has swung past the aim, so
    // the old direction stays and the eye moves close in.
    if (dot(direction, state.direction) < 0.0f) {
        direction = state.direction;
        state.distance = 0.1f;
    } else {
        state.distance = std::clamp(state.distance, 1.0f * scale, 5.0f * scale);
    }
    state.direction = direction;
    Vector c = addPoint(aim, scaled(direction, state.distance));

    bool collided = false;
    Vector hit, normal;
    const Vector lowered(c.x, c.y - 0.2f, c.z, 1.0f);
    if (castSpherePoint(aim, c, kCollisionRadius * 0.5f, &hit, &normal, refine, false) ||
        castSpherePoint(c, lowered, kCollisionRadius * 0.5f, &hit, &normal, refine, false)) {
        c = Vector(hit.x, hit.y + 0.2f, hit.z, 1.0f);
        collided = true;
    }
    if (castSpherePoint(aim, c, kCollisionRadius, &hit, &normal, false, false)) {
        const float toAim = c.distance3(aim);
        const Vector ud = toAim > 0.0f ? unit(sub(aim, c)) : Vector(0.0f, 0.0f, 0.0f, 0.0f);
        const Vector e = addPoint(hit, scaled(normal, kCollisionRadius));
        // Limits the push towards the aim to 0.01 short of it: at a distance of 3 the eye moves at
        // most 2.99 and cannot pass through.
        const float m = toAim > 0.0f ? toAim - 0.01f : 1.0f;
        c = addPoint(c, scaled(ud, std::min(dot(sub(e, c), ud), m)));
        collided = true;
    }
    state.desiredEye = c;
    state.desiredAim = aim;
    return collided;
}

}  // namespace vireo::field::camera
