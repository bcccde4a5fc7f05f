/*
 * Moves the camera through whichever context is current, then turns the eye and aim that context
 * leaves on the actor into a projection and a basis. A frame refreshes the heroine's handle,
 * updates the context and only then builds the basis, which would otherwise show the previous
 * frame's eye. The actor owns its contexts and deletes them on replacement and destruction.
 */
#include <app/common/field/camera/CameraActor.h>

#include <app/common/field/PlayerController.h>
#include <app/common/field/camera/CameraActorContextTPS_Lock.h>
#include <app/common/field/camera/CameraActorContextSnsPhoto.h>
#include <app/common/field/camera/CameraActorContextTPS.h>
#include <app/common/scene/core/SceneCamera.h>

#include <cmath>

namespace vireo::field::camera {

CameraActor::CameraActor() {
    basis.setIdentity();
    cameraParameter.Initialize();
    // The follow context comes first because both photo contexts borrow its pointer; replacing
    // this slot later would leave them pointing at a deleted object.
    auto* follow = new CameraActorContextTPS;
    follow->target = &targets[0];
    setContextSlot(kFollow, follow);
    auto* photo = new CameraActorContextSnsPhoto(follow);
    photo->target = &targets[0];
    setContextSlot(kPhoto, photo);
    setContextSlot(kLockOn, new CameraActorContextTPS_Lock(&targets[0], &targets[1]));
    auto* photo2 = new CameraActorContextSnsPhoto(follow);
    photo2->target = &targets[0];
    setContextSlot(kPhoto2, photo2);
}

CameraActor::~CameraActor() {
    for (CamerarContext*& c : contexts_) {
        delete c;
        c = nullptr;
    }
}

void CameraActor::setContextScale(float x) {
    distanceScale = x < 0.001f ? 0.001f : x;
    if ((current_ == kFollow || current_ == kPhoto) && contexts_[current_])
        contexts_[current_]->setHeightScale(*this, distanceScale);
}

void CameraActor::setContextSlot(std::int32_t index, CamerarContext* c) {
    if (index < 0 || index >= kContextCount) return;
    delete contexts_[index];
    contexts_[index] = c;
}

void CameraActor::switchContext(std::int32_t index) {
    if (index == current_ || index < 0 || index >= kContextCount) return;
    // The new context is activated while current_ still holds the old index, which tells it where
    // the camera comes from.
    if (contexts_[index]) contexts_[index]->activate(*this, current_);
    current_ = index;
}

void CameraActor::refreshPlayerTarget_() { targets[0].object = PlayerController::currentPlayerHandle(); }

void CameraActor::resetCamera(bool useYaw, float yaw) {
    refreshPlayerTarget_();
    if (contexts_[current_]) contexts_[current_]->reset(*this, useYaw, yaw);
    buildBasis_();
}

void CameraActor::step(std::int32_t ticks) {
    // 10,000 ticks make one step, so 5,000 ticks give 0.5.
    const float dt = float(ticks) / 10000.0f;
    firstStep = false;
    refreshPlayerTarget_();
    if (contexts_[current_]) contexts_[current_]->update(*this, dt);
    updateProjection_(false);
    buildBasis_();
}

// The basis is not rebuilt here; it keeps its old value until buildBasis_ runs again.
void CameraActor::turn(float a, float yaw) {
    refreshPlayerTarget_();
    if (contexts_[current_]) contexts_[current_]->turnTo(*this, a, yaw);
}

void CameraActor::showLockOn(std::int32_t object, const Vector& offset, float rate) {
    // Target and rate are set before the switch so that activation can already read them. When
    // lock-on is current, the switch does nothing and only these values change.
    targets[1].object = object;
    targets[1].offset = offset;
    setLockOnRate(rate);
    switchContext(kLockOn);
}

void CameraActor::buildBasis_() {
    Vector forward(aim.x - eye.x, aim.y - eye.y, aim.z - eye.z, 0.0f);
    forward.normalize3(forward);
    // Near the vertical, the up vector is almost parallel to forward and their cross product
    // nearly vanishes, so a vector along X replaces it.
    const Vector ref = std::fabs(forward.x) < 0.01f && std::fabs(forward.z) < 0.01f
                           ? Vector(-forward.y, 0.0f, 0.0f, 0.0f)
                           : Vector(0.0f, 1.0f, 0.0f, 0.0f);
    Vector right;
    ref.cross3(right, forward);
    right.normalize3(right);
    Vector up;
    forward.cross3(up, right);
    up.normalize3(up);
    right.w = up.w = forward.w = 0.0f;
    basis.row[0] = right;
    basis.row[1] = up;
    basis.row[2] = forward;
    basis.row[3] = Vector(eye.x, eye.y, eye.z, 1.0f);
    basisValid = true;
}

void CameraActor::updateProjection_(bool snap) {
    if (snap) {
        fieldOfView = targetFieldOfView;
        nearClip = 0.01f;
        farClip = 1000.0f;
    } else {
        // Halves the gap on each call, whatever the step length: from 50 towards 70 it gives 60,
        // then 65.
        fieldOfView += (targetFieldOfView - fieldOfView) * 0.5f;
        nearClip = 0.25f;
        farClip = 10000.0f;
    }
    scene::ISceneCameraServices& screen = scene::cameraServices();
    const std::uint32_t w = screen.screenWidth(), h = screen.screenHeight();
    cameraParameter.aspect = w != 0 && h != 0 ? float(w) / float(h) : 16.0f / 9.0f;
    cameraParameter.nearClip = nearClip;
    cameraParameter.farClip = farClip;
    cameraParameter.fieldOfView = fieldOfView * 3.1415927f / 180.0f;
    cameraParameter.UpdateProjection(0);
}

}  // namespace vireo::field::camera
