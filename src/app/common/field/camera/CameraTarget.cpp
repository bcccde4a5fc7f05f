/*
 * Position and yaw are read afresh from the scene on each call, while jumpTerm keeps its spring in
 * jumpPull and jumpPullVelocity and so depends on the calls before it.
 */
#include <app/common/field/camera/CameraTarget.h>

#include <app/common/field/PlayerController.h>
#include <app/common/scene/api/SceneApi.h>

#include <algorithm>

namespace vireo::field::camera {

void CameraTarget::position(Vector* out) const {
    if (object == -1) {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    Vector p;
    scene::api::GetObjectPosition(object, &p);
    *out = Vector(p.x + offset.x, p.y + offset.y, p.z + offset.z, 1.0f);
}

void CameraTarget::liftedPosition(Vector* out, float x) const {
    x = std::clamp(x, 0.0f, 1.0f);
    position(out);
    // A missing object stays at the origin and is not raised.
    if (object != -1) out->y += 1.5f * x;
}

void CameraTarget::yaw(Vector* out) const {
    if (object == -1) {
        *out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    const float y = scene::api::GetObjectYaw(object);
    *out = Vector(y, y, y, y);
}

void CameraTarget::jumpTerm(Vector* out, float vy) {
    *out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    // Written as a negation so that a NaN movement also resets the spring.
    if (object == -1 || !(vy < 0.0f)) {
        jumpPull = 0.0f;
        jumpPullVelocity = -0.2f;
        return;
    }
    if (scene::api::IsActorAirborne(object)) {
        // The pull uses the velocity from the previous call, which is updated afterwards. From
        // rest with vy -1, the pull goes 0.2, then 0.53, as the velocity goes from -0.2 to -0.33.
        jumpPull = jumpPullVelocity * vy + jumpPull;
        if (jumpPull > 1.0f) {
            jumpPull = 1.0f;
            jumpPullVelocity = (-0.5f - jumpPullVelocity) * 0.5f - 0.5f;
        } else {
            jumpPullVelocity = (-0.3f - jumpPullVelocity) * 0.3f - 0.3f;
        }
    } else if (scene::api::IsActorLanding(object)) {
        jumpPull = 1.0f;
        jumpPullVelocity = -0.2f;
    }
    // Squaring makes the start gentle: a pull of 0.2 passes on 0.04 of vy, and a pull of 1 all of
    // it. An object neither airborne nor landing keeps its last pull.
    out->y = jumpPull * jumpPull * vy;
}

bool CameraTarget::isPlayerControlledKind() const {
    const std::int32_t k = scene::api::GetActorCharaKind(object);
    const bool kind = k == 0 || k == 3 || k == 6 || k == 771 || k == 32770 || k == 32783;
    // The scene keeps no player-control check of its own yet: the field's test decides.
    return kind && isPlayerOperationEnabled();
}

bool CameraTarget::isKind45() const { return scene::api::GetActorCharaKind(object) == 45; }

bool CameraTarget::isSingleMotionKind2() const {
    return scene::api::GetActorCharaKind(object) == 2 && scene::api::GetActorMotionCount(object) == 1;
}

}  // namespace vireo::field::camera
