/*
 * Each update eases a private matrix from last frame's value towards the field camera's, adds the
 * camera offset, and writes matrix and projection into the scene camera. State is read from the
 * field camera controller in one stretch under its lock and copied to locals; script smoothing and
 * the final matrix write run on those locals once the lock is released. The eased matrix is kept
 * as the start of the next blend, while script smoothing affects only what the scene camera
 * receives. A small owning record ties the control's lifetime to its slot in the scene.
 */
#include <app/common/field/CameraObjectController.h>

#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldCameraControllerLocal.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/field/camera/CameraMath.h>
#include <app/common/scene/core/Scene.h>
#include <plat/os/Process.h>

#include <cmath>
#include <memory>

namespace vireo::field {
namespace {

constexpr float kDegreesToRadians = 3.1415927f / 180.0f;
constexpr std::int32_t kFieldEventFlag = 5;

// The base gets the raw pointer and the member owns it, so deleting the record also deletes the
// controller. Members are destroyed before bases, so the controller is already gone when the base
// destructor runs.
class OwningRecord : public scene::SceneObjectControlBase {
public:
    explicit OwningRecord(CameraObjectController* c) : SceneObjectControlBase(c), owned_(c) {
        flags |= kFlagOwnedByScene;
    }

private:
    std::unique_ptr<CameraObjectController> owned_;
};

}  // namespace

// Current and previous both begin at the start matrix and aim, so the first update has a valid
// matrix to blend from and a valid aim to measure velocity against.
CameraObjectController::CameraObjectController(const Matrix44& start, const Vector& aim, float fieldOfView,
                                               float nearClip, float farClip)
    : start_(start), current_(start), previous_(start), fieldOfView_(fieldOfView), near_(nearClip), far_(farClip),
      aim_(aim), previousAim_(aim) {}

void CameraObjectController::applyProjection_(scene::SceneCamera* camera) {
    FieldCameraController* c = FieldCameraController::getInstance();
    const float aspect = c ? c->parameters().aspect : 16.0f / 9.0f;
    // The projection takes half the field of view in radians: 50 degrees passes about 0.436. The
    // far plane lies 200 beyond the stored clip distance, so 2000 becomes 2200.
    camera->setProjection(fieldOfView_ * 0.5f * kDegreesToRadians, near_, far_ + 200.0f, aspect);
    camera->setAimPoint(aim_);
}

// The camera's world matrix, written as the scene defers writes made during its frame: a
// camera has no model to take a matrix request the way an actor does, so the request is the
// matrix write itself.
void CameraObjectController::placeCamera_(scene::SceneCamera* camera, const Matrix44& m) {
    camera->setMatrix(m, 0, 1);
}

void CameraObjectController::reset(scene::SceneCamera* camera) {
    FieldCameraController* c = FieldCameraController::getInstance();
    if (!c || !camera) return;
    ThreadUtil::MutexExLock guard(c->lockRecord());
    // The next update blends from this matrix. Aim, field of view and clip distances keep their
    // present values and are sent again below.
    current_ = start_;
    placeCamera_(camera, current_);
    applyProjection_(camera);
}

void CameraObjectController::update(scene::SceneCamera* camera, std::int32_t, std::int32_t) {
    FieldCameraController* c = FieldCameraController::getInstance();
    if (!c || !camera) return;
    // While this flag is set the frame ends before anything is read or written, so the scene
    // camera and the blend state stay as they were.
    if (FieldInterface* root = FieldInterface::getInstance(); root && root->getFlag(kFieldEventFlag)) return;

    Matrix44 q;
    bool snapFrame = false;
    float e = 0.0f;
    bool marker16 = false, cut = false;
    std::int32_t smoothing = 0;
    float smoothingRate = 1.0f;
    float farFollow = 0.0f;
    {
        ThreadUtil::MutexExLock guard(c->lockRecord());
        const Matrix44 p = current_;
        Matrix44 m;
        Vector aim;
        c->getCameraMatrix(&m, &aim);
        Vector offset;
        c->getCameraOffset(&offset);
        const bool moving = c->isMoving();
        const FieldCameraParameters params = c->parameters();

        float rate;
        const bool current = c->isCurrentSceneCamera();
        // Called on its own line so that the short-circuit in the next test cannot skip it.
        const bool snap = c->takeSnap();
        snapFrame = !current || snap;
        if (snapFrame) {
            rate = 1.0f;
        } else if (c->takeResetSmoothing()) {
            // Reached only on frames that do not snap, because a snap frame never calls
            // takeResetSmoothing.
            rate = 0.095f;
        } else {
            const Vector d(m.row[3].x - p.row[3].x, m.row[3].y - p.row[3].y, m.row[3].z - p.row[3].z, 0.0f);
            // The dot product with row 2 of the last matrix tells whether the target lies ahead
            // along that axis. With that row at (0, 0, 1), a move of (0, 0, 2) gives 2 and is
            // ahead; exactly 0, as when nothing moved, takes the back rates.
            const bool ahead = d.x * p.row[2].x + d.y * p.row[2].y + d.z * p.row[2].z > 0.0f;
            rate = ahead ? (moving ? params.rateAtForwardRunning : params.rateAtForward)
                         : (moving ? params.rateAtBackRunning : params.rateAtBack);
        }

        std::int32_t ms = 0;
        camera->getTimeStep(ms);
        e = float(ms);
        if (e == 0.0f) {
            q = p;
        } else {
            // The last argument is the step in units of 33 ms, so a 66 ms frame passes 2.
            camera::blendCameraMatrix(&q, p, m, camera::stepRate(rate, e), true, e / 33.0f);
        }
        q.row[3] = Vector(q.row[3].x + offset.x, q.row[3].y + offset.y, q.row[3].z + offset.z, q.row[3].w);
        // Tested before q is stored, since current_ starts the next blend and a NaN would carry
        // into later frames.
        if (!camera::isFiniteCameraMatrix(q)) plat::os::fatal("[FieldCamera] the camera matrix is not finite");

        const Vector previousPosition = current_.row[3];
        current_ = q;
        previous_ = p;
        aim_ = aim;
        fieldOfView_ = c->getFieldOfView();
        c->getClipDistances(&near_, &far_);
        applyProjection_(camera);
        // Velocities are per millisecond: 0.66 units in 33 ms gives 0.02. The test also keeps a
        // zero step from dividing.
        if (e >= 1.0f) {
            cameraVelocity_ = Vector((q.row[3].x - previousPosition.x) / e, (q.row[3].y - previousPosition.y) / e,
                                     (q.row[3].z - previousPosition.z) / e, 0.0f);
            aimVelocity_ = Vector((aim.x - previousAim_.x) / e, (aim.y - previousAim_.y) / e,
                                  (aim.z - previousAim_.z) / e, 0.0f);
        } else {
            cameraVelocity_ = aimVelocity_ = Vector(0.0f, 0.0f, 0.0f, 0.0f);
        }
        previousAim_ = aim;
        c->getScriptSmoothing(&smoothing, &smoothingRate);
        marker16 = c->isMarker16();
        cut = c->takeCut();
        farFollow = c->context().farDistance;
    }

    // The script's extra smoothing, after the controller's lock is given back.
    if (smoothing != 0 && !snapFrame && !marker16 && !cut) {
        Matrix44 present;
        camera->getMatrix(&present);
        // Beyond three far-follow distances (21 units for a distance of 7) q is written unsmoothed
        // instead of easing over the gap.
        if (q.row[3].distance3(present.row[3]) <= 3.0f * farFollow) {
            // With 16 ms and a rate of 0.5, k is about 0.24; the cap at 1 stops a long frame from
            // overshooting q.
            const float k = std::min(1.0f, e / 33.3f * smoothingRate);
            Matrix44 blended;
            camera::blendCameraMatrix(&blended, present, q, k, false, 0.0f);
            q = blended;
        }
    }
    placeCamera_(camera, q);

    // The handle is tested first, so takeResumeNotify is not called while there is no player. The
    // notice goes out after the lock is released.
    if (PlayerController::currentPlayerHandle() != -1 && c->takeResumeNotify())
        if (IFieldCameraZoneNotices* n = fieldCameraZoneNotices()) n->onFieldCameraResumeNotified();
}

std::int32_t createCameraObjectController(const Matrix44& start, const Vector& aim, float fieldOfView,
                                          float nearClip, float farClip) {
    scene::Scene* s = scene::Scene::getInstance();
    if (!s) return -1;
    auto* record = new OwningRecord(new CameraObjectController(start, aim, fieldOfView, nearClip, farClip));
    const std::int32_t handle = s->addControlSlot(record);
    if (handle < 0) {
        // A negative handle leaves the record with this function, and deleting it frees the
        // controller too.
        delete record;
        return -1;
    }
    return handle;
}

}  // namespace vireo::field
