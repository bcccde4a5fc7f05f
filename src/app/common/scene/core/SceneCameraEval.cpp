// The per-frame camera evaluation and the camera switches with their blend.
#include <Kiva/Engine/Kinet/RigidDynamics/RigidBody.h>
#include <Kiva/Engine/Kinet/RigidDynamics/Shape.h>
#include <Kiva/Engine/Kinet/RigidDynamics/World.h>
#include <app/common/scene/object/CameraVibrationManager.h>
#include <app/common/scene/object/SceneCameraControlByDebugPad.h>
#include <app/common/scene/api/SceneApi.h>
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Quaternion;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

// Never gives null: a missing or component-less default camera ends in the fatal call, which is
// why callers use the result untested.
SceneCamera* Scene::resolveEvaluatedCamera() {
    const std::int32_t handle =
        (flags_.load() & kFlagDebugCamera) != 0 ? defaultCameraHandle_ : currentCameraHandle_;
    SceneObject* object = findObject(handle);
    SceneCamera* camera = object ? object->asCamera() : nullptr;
    if (camera && camera->cameraComponent()) return camera;
    // A stale handle is no error here: scripts pass camera handles. The default camera
    // stands in for the frame; only a default camera without a component is our fault.
    if (handle != defaultCameraHandle_) {
        if (handle != reportedCameraHandle_) {
            reportedCameraHandle_ = handle;
            reportDebugError(nullptr, kReportFile, 3100, kRoleScene,
                             "vireo::scene camera %08x has no camera component; default_camera is used",
                             static_cast<unsigned>(handle));
        }
        object = findObject(defaultCameraHandle_);
        camera = object ? object->asCamera() : nullptr;
        if (camera && camera->cameraComponent()) return camera;
    }
    plat::os::fatal("[Scene] the default camera has no camera component");
}

SceneCameraComponent* Scene::getActiveCameraComponent() {
    return resolveEvaluatedCamera()->cameraComponent();
}

SceneCamera* Scene::findCamera(std::int32_t handle) const {
    SceneObject* object = findObject(handle);
    SceneCamera* camera = object ? object->asCamera() : nullptr;
    return camera && camera->cameraComponent() ? camera : nullptr;
}

// Lays the stored offset over the camera's live globalMatrix, so a target camera that moves is
// followed while the offset shrinks to nothing.
void Scene::getBlendedCameraPose(Matrix44& out, float& fieldOfView, SceneCamera& camera) const {
    const float fov = camera.cameraComponent() ? camera.currentParams.fov[0] : 0.0f;
    // With no blend both counters are 0, so this test also keeps the division below from dividing
    // by 0.
    if (!(blendElapsed_ < blendDuration_)) {
        out = camera.globalMatrix;
        fieldOfView = fov;
        return;
    }
    // At 250 of 1000 ms c is 0.25, so three quarters of the offset remain: a stored translation of
    // 4 counts as 3.
    const float c = static_cast<float>(blendElapsed_) / static_cast<float>(blendDuration_);
    const Quaternion rotation = Quaternion::slerp(blendRotation_, Quaternion(), c);
    const Vector translation(blendTranslation_.x * (1.0f - c), blendTranslation_.y * (1.0f - c),
                             blendTranslation_.z * (1.0f - c), 1.0f);
    Matrix44 offset;
    Matrix44::makeFromQuaternionTranslation(offset, rotation, translation);
    camera.globalMatrix.multiply(out, offset);  // the offset applies first
    fieldOfView = blendFieldOfView_ * (1.0f - c) + fov;
}

// Starts a blend by storing how the pose now shown differs from the new camera, then selects that
// camera. At elapsed 0 the new pose combined with the offset gives back the old one, so the change
// has no jump.
void Scene::switchCamera(std::int32_t handle, std::int32_t blendMs, const void* cutscene) {
    if (!cutscene && cutsceneCameraHandle_ != -1) {
        // While a cutscene camera is held, a request from outside a cutscene is only noted, and
        // popCamera carries out the last one. Repeating the noted handle keeps its first blend
        // time.
        if (deferredCameraHandle_ != handle) {
            deferredCameraHandle_ = handle;
            deferredCameraBlend_ = blendMs;
            deferredCameraFlags_ = 0;
        }
        return;
    }
    if (handle == currentCameraHandle_) return;
    SceneCamera* from = findCamera(currentCameraHandle_);
    SceneCamera* to = findCamera(handle);
    if (from && to) {
        Matrix44 start;
        float startFov = 0.0f;
        // The start is the blended pose, not the old camera's own matrix, so a switch made in the
        // middle of a blend goes on from the pose reached.
        getBlendedCameraPose(start, startFov, *from);
        Matrix44 inverse;
        to->globalMatrix.inverseRigid(inverse);
        Matrix44 relative;
        inverse.multiply(relative, start);  // start x inverse-rigid(new)
        // Read before the next line clears that row, which leaves a pure rotation for the
        // quaternion.
        blendTranslation_ = Vector(relative[3].x, relative[3].y, relative[3].z, 1.0f);
        relative[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        blendRotation_ = Quaternion::fromMatrix(relative);
        const float toFov = to->currentParams.fov[0];
        blendFieldOfView_ = startFov - toFov;
        blendDuration_ = blendMs;
        blendElapsed_ = 0;
        // absorbTargetMotion measures the new camera's movement against this matrix, so it must
        // start at the camera's present pose.
        blendReference_ = to->globalMatrix;
        blendLastFieldOfView_ = toFov;
    } else {
        // Without a camera at both ends there is nothing to blend between; equal counters make the
        // change a cut.
        blendElapsed_ = blendDuration_ = 0;
    }
    selectCamera(handle, cutscene);
}

void Scene::setCamera(std::int32_t handle, std::int32_t blendMs) {
    if (blendMs > 0)
        switchCamera(handle, blendMs, nullptr);
    else
        selectCamera(handle);
}

void Scene::setCameraImmediate(std::int32_t handle, std::int32_t blendMs) {
    setCamera(handle, blendMs);
    // During a cutscene the stack stays, since popCamera takes from it the camera to go back to.
    if (cutsceneCameraHandle_ == -1) clearCameraStack();
}

void Scene::pushAndSetCamera(std::int32_t handle, std::int32_t blendMs, const void* cutscene) {
    pushCameraStack(currentCameraHandle_);
    if (blendMs > 0)
        switchCamera(handle, blendMs, cutscene);
    else
        selectCamera(handle, cutscene);
}

void Scene::popCamera(std::int32_t blendMs, const void* cutscene) {
    const std::int32_t popped = popCameraStack();
    bool deferredPending = false;
    const void* context = cutscene;
    // When the cutscene's own camera is the one being left, the hold is dropped before the switch.
    // Otherwise switchCamera, called with a null context, would note the popped handle as deferred
    // instead of showing it.
    if (cutsceneCameraHandle_ != -1 && cutsceneCameraHandle_ == currentCameraHandle_) {
        deferredPending = deferredCameraHandle_ != -1;
        cutsceneCameraHandle_ = -1;
        context = nullptr;
    }
    if (blendMs > 0)
        switchCamera(popped, blendMs, context);
    else
        selectCamera(popped, context);
    if (deferredPending) {
        // The noted request is copied and cleared before it runs, so it is carried out once, after
        // the return to the popped camera.
        const std::int32_t handle = deferredCameraHandle_;
        const std::int32_t blend = deferredCameraBlend_;
        deferredCameraHandle_ = -1;
        deferredCameraBlend_ = 0;
        setCamera(handle, blend);
    }
}

namespace {

float length3(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Twice the arc cosine of |w|, with w clamped against rounding.
float angleOf(const Quaternion& q) {
    // The sign of w is dropped because q and -q are the same rotation. A w of 0.7071 gives about
    // 1.571, a quarter turn.
    const float w = std::fmin(1.0f, std::fabs(q.w));
    return 2.0f * std::acos(w);
}

}  // namespace

// Uses up the blend offset with the target camera's own movement since the last call. Rotation and
// field of view lose the full amount of the movement, translation half of it. updateCamera calls
// it before the pose is built, so that frame already has the smaller offset.
void Scene::absorbTargetMotion(const SceneCamera& camera) {
    Matrix44 inverse;
    blendReference_.inverseRigid(inverse);
    Matrix44 motion;
    inverse.multiply(motion, camera.globalMatrix);  // current x inverse-rigid(reference)
    const Vector moved(motion[3].x, motion[3].y, motion[3].z, 0.0f);
    motion[3] = Vector(0.0f, 0.0f, 0.0f, 1.0f);
    const Quaternion turned = Quaternion::fromMatrix(motion);

    const float offsetLength = length3(blendTranslation_);
    const float motionLength = length3(moved);
    if (offsetLength > 0.1f && motionLength > 0.1f) {
        if (offsetLength > motionLength) {
            // An offset of 4 and a movement of 1 give k = (4 - 0.5) / 4 = 0.875, so 3.5 remains. A
            // movement as long as the offset or longer clears it instead.
            const float k = (offsetLength - motionLength * 0.5f) / offsetLength;
            blendTranslation_ =
                Vector(blendTranslation_.x * k, blendTranslation_.y * k, blendTranslation_.z * k, 1.0f);
        } else {
            blendTranslation_ = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        }
    }

    const float offsetAngle = angleOf(blendRotation_);
    if (offsetAngle != 0.0f) {
        const float motionAngle = angleOf(turned);
        if (motionAngle > offsetAngle) {
            blendRotation_ = Quaternion();
        } else if (motionAngle > 0.0f) {
            Quaternion q = blendRotation_;
            // The new w below is not negative, so x, y and z must match that form; with their old
            // signs beside it the rotation would turn the other way.
            if (q.w < 0.0f) q = Quaternion(-q.x, -q.y, -q.z, -q.w);
            const float s = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
            if (s > 0.0f) {
                // The 0.5 is the half angle a quaternion stores, not a halved reduction: 1.0 rad
                // less 0.25 gives half = 0.375, a rotation of 0.75. Dividing by s keeps the axis.
                const float half = (offsetAngle - motionAngle) * 0.5f;
                const float k = std::sin(half) / s;
                blendRotation_ = Quaternion(q.x * k, q.y * k, q.z * k, std::cos(half));
            }
        }
    }

    const float fov = camera.currentParams.fov[0];
    const float change = std::fabs(fov - blendLastFieldOfView_);
    // The offset stops at 0 and cannot change sign: with a change of 0.05, 0.2 becomes 0.15 and
    // -0.2 becomes -0.15.
    if (change >= std::fabs(blendFieldOfView_))
        blendFieldOfView_ = 0.0f;
    else
        blendFieldOfView_ += blendFieldOfView_ > 0.0f ? -change : change;

    // Moving the reference forward makes the next call measure only new movement; left in place,
    // the whole path would be taken off again each time.
    blendReference_ = camera.globalMatrix;
    blendLastFieldOfView_ = fov;
}

namespace {

// The renderer's view of a camera at eye looking at target: right = up x forward as the
// cameras build their own frames, the renderer's depth axis pointing back along forward (its
// projection looks down -z). A degenerate look-at takes the pose's rows as they are.
void makeRendererView(Matrix44& out, const Vector& eye, const Vector& target, const Vector& up,
                      const Matrix44& pose) {
    Vector f(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
    Vector r(up.y * f.z - up.z * f.y, up.z * f.x - up.x * f.z, up.x * f.y - up.y * f.x, 0.0f);
    const float fl = length3(f), rl = length3(r);
    // The second limit scales with fl, so the test judges the angle between up and forward and not
    // the distance to the target. Written as !(a > b), it also sends NaN to the fallback.
    if (!(fl > 1e-6f) || !(rl > 1e-6f * fl)) {
        r = pose[0];
        f = pose[2];
    } else {
        f = Vector(f.x / fl, f.y / fl, f.z / fl, 0.0f);
        r = Vector(r.x / rl, r.y / rl, r.z / rl, 0.0f);
    }
    const Vector u(f.y * r.z - f.z * r.y, f.z * r.x - f.x * r.z, f.x * r.y - f.y * r.x, 0.0f);
    const auto dot = [](const Vector& a, const Vector& b) { return a.x * b.x + a.y * b.y + a.z * b.z; };
    // Each axis fills a column and the last row moves the eye to the origin. With the eye at z =
    // -10 looking along +z, a point at z = -5 gets 5 - 10 = -5: in front is negative.
    out[0] = Vector(r.x, u.x, -f.x, 0.0f);
    out[1] = Vector(r.y, u.y, -f.y, 0.0f);
    out[2] = Vector(r.z, u.z, -f.z, 0.0f);
    out[3] = Vector(-dot(r, eye), -dot(u, eye), dot(f, eye), 1.0f);
}

// Whether the engine camera's projection is built from these values (a field of view in
// radians, a positive aspect and ordered clip planes).
bool engineProjectionMade(const CameraParams& c, float fov) {
    // Building the projection and reading it back both depend on this test, so the two agree on
    // whether it exists. A value such as 35, given in degrees, is refused.
    return fov > 0.0f && fov < 3.14159f && c.aspect > 0.0f && c.farClip > c.nearClip && c.nearClip > 0.0f;
}

}  // namespace

// Runs in a fixed order: advance the blend, build the pose, shake it, then hand it out. The shake
// goes into a local copy and so stays out of the camera's matrix and of a later blend's start.
void Scene::updateCamera() {
    SceneCamera* camera = resolveEvaluatedCamera();
    const CameraParams& c = camera->currentParams;
    if (blendElapsed_ < blendDuration_) {
        // On the frame that reaches the duration both counters go to 0, so that frame already
        // shows the camera's own pose and field of view.
        blendElapsed_ += frameMsScaled_;
        if (blendElapsed_ >= blendDuration_)
            blendElapsed_ = blendDuration_ = 0;
        else
            absorbTargetMotion(*camera);
    }
    Matrix44 pose;
    float fov = 0.0f;
    getBlendedCameraPose(pose, fov, *camera);
    if (vibration_) {
        Vector shake;
        // The vibration gets frameMs_ in seconds (16 ms gives 0.016), while the blend above runs
        // on frameMsScaled_.
        vibration_->getOffset(shake, pose[3], static_cast<float>(frameMs_) / 1000.0f);
        pose[3] = Vector(pose[3].x + shake.x, pose[3].y + shake.y, pose[3].z + shake.z, pose[3].w);
    }
    subFieldOfView_ = c.fov[1];

    // The scene's own view-projection sees what the renderer draws: the same view.
    Matrix44 view;
    makeRendererView(view, pose[3],
                     Vector(pose[3].x + pose[2].x, pose[3].y + pose[2].y, pose[3].z + pose[2].z, 1.0f), pose[1],
                     pose);
    updateOccluderFade(*camera,
                       Vector(pose[3].x + pose[2].x, pose[3].y + pose[2].y, pose[3].z + pose[2].z, 1.0f));
    // Must come before the projection is read below: this call stores the frame's block in
    // cameraParameter_.
    feedCameraServices(*camera, pose, fov);
    // Points project as the renderer draws them: through the engine camera's projection, whose
    // field of view is in radians. The pixel frustum reads it as degrees, which put every point
    // off the centre lines far outside the screen; it stays only for a field of view the
    // engine's projection refuses.
    Matrix44 viewProjection;
    if (engineProjectionMade(c, fov)) {
        lock(kCameraLock);
        const Matrix44 projection = cameraParameter_.projection;
        unlock(kCameraLock);
        projection.multiply(viewProjection, view);
    } else {
        projectionA_.multiply(viewProjection, view);
    }
    setCameraMatrices(pose, viewProjection, fov);
    updateProjection();
}

// The pose passed on here already holds blend and vibration, and fov is blended too; clip planes,
// aspect and the second field of view come straight from the camera and are not.
void Scene::feedCameraServices(SceneCamera& camera, const Matrix44& pose, float fov) {
    ISceneCameraServices& services = cameraServices();
    const CameraParams& c = camera.currentParams;
    const bool frozen = (flags_.load() & kFlagFreeze) != 0;
    if ((c.cameraFlags & SceneCameraComponent::kFlagScreenEnv) != 0) {
        std::uint32_t battleFlags = 0;
        std::int32_t battleId = -1;
        // The stored battle matrix replaces the pose only when all these conditions hold; the
        // order of the tests means the battle info is not asked for unless the scene is frozen.
        if (frozen && services.fieldBattleInfo(&battleFlags, &battleId) && (battleFlags & 0x200) != 0 &&
            (battleId == 9900 || battleId == 9901)) {
            Matrix44 stored;
            services.fieldBattleCameraMatrix(stored);
            services.setScreenEnvCamera(stored);
        } else {
            services.setScreenEnvCamera(pose);
        }
    }

    // View and projection through the camera parameters: look-at from the pose, whose third
    // row points at what the camera looks at and whose first row is the screen's right.
    const Vector position = pose[3];
    const Vector forward(pose[2].x, pose[2].y, pose[2].z, 0.0f);
    const Vector up = pose[1];
    const Vector target(position.x + forward.x, position.y + forward.y, position.z + forward.z, 1.0f);
    CameraParameter block;
    // The projection keeps what this call gave it when engineProjectionMade refuses the values;
    // updateCamera then uses projectionA_ instead.
    block.initialize();
    block.fieldOfView = fov;
    block.nearPlane = c.nearClip;
    block.farPlane = c.farClip;
    makeRendererView(block.view, position, target, up, pose);
    if (engineProjectionMade(c, fov))
        Varn::Kiva::Engine::Math::makePerspectiveDepth01(block.projection, fov, c.aspect, c.nearClip,
                                                         c.farClip);
    lock(kCameraLock);
    // Built locally and copied under one lock, so a reader that takes the lock gets block and
    // vectors of the same frame.
    cameraParameter_ = block;
    cameraVectors_[0] = position;
    cameraVectors_[1] = forward;
    cameraVectors_[2] = up;
    unlock(kCameraLock);

    const bool live = (c.cameraFlags & SceneCameraComponent::kFlagLive) != 0;
    if (services.hasEngineCamera()) {
        services.setEngineView(block.view, block.projection);
        services.setGuiCameraLive(live);
        services.setScreenEnvSwitch(1, live, 1);
        if (live) {
            const bool aim = (c.cameraFlags & SceneCameraComponent::kFlagSoundAim) != 0 && !frozen;
            services.placeListener(pose, aim ? &c.listenerPoint : nullptr);
        } else {
            services.resetListener();
        }
    }

    // The application's listener point: kept in the states that place it themselves.
    const std::int32_t state = services.mainState();
    const bool keeps = state == 2 || state == 9 || state == 13 || state == 14 || state == 17 || state == 19;
    if (!keeps) {
        // The two points differ only in w: 0 for a camera that is not live, 1 for a live one. A
        // live camera sends nothing when a 0x300 bit is set, in special view mode, or while the
        // default camera is current.
        if (!live) {
            services.setListenerPoint(Vector(0.0f, 0.0f, 0.0f, 0.0f), 3, 1.0f);
        } else if ((flags_.load() & 0x300u) == 0 && !services.specialViewMode() &&
                   currentCameraHandle_ != defaultCameraHandle_) {
            services.setListenerPoint(Vector(0.0f, 0.0f, 0.0f, 1.0f), 3, 1.0f);
        }
    }

    if ((c.cameraFlags & SceneCameraComponent::kFlagFocus) != 0) {
        // focusSent_ makes this a message on change: the distance goes out on the first frame with
        // the flag, and the clear once on the first frame without it.
        if (!focusSent_) {
            focusSent_ = true;
            services.sendEffectFocus(position.distance3(c.focusPoint));
        }
    } else if (focusSent_) {
        focusSent_ = false;
        services.clearEffectFocus();
    }
    services.setEffectCamera(position, forward, up, fov, c.fov[1]);
}

}  // namespace vireo::scene

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;
namespace RD = Varn::Kiva::Engine::Kinet::RigidDynamics;

namespace {

std::atomic<CharaSpecFieldSource> gCharaSpecSource{nullptr};

constexpr float kDefaultCameraFov = 0.6108653f;  // 35 degrees
constexpr std::int32_t kSpecRadiusField = 60;
constexpr std::int32_t kSpecHeightField = 64;

// A body with one capsule whose centre stands at y above the body's origin; null when the
// world cannot give one.
RD::RigidBody* makeCapsuleBody(RD::World& world, float radius, float length, float y, std::uint8_t group,
                               std::int32_t userValue, bool active) {
    // The caller owns the result. A body whose capsule could not be added is still returned, just
    // without a shape.
    RD::RigidBody* body = world.CreateRigidBody();
    if (!body) return nullptr;
    RD::Shape* shape = body->AddCapsuleShape(radius, length);
    if (shape) {
        Matrix44 local;
        local.setIdentity();
        local[3] = Vector(0.0f, y, 0.0f, 1.0f);
        shape->SetLocalMatrix(local);
    }
    body->SetCollisionGroup(group);
    if (userValue) body->SetShapeUserValue(userValue);
    body->SetActive(active);
    return body;
}

}  // namespace

void setCharaSpecFieldSource(CharaSpecFieldSource source) {
    gCharaSpecSource.store(source);
}

namespace {
std::atomic<FieldCharaTypeSource> gFieldCharaTypeSource{nullptr};
}
void setFieldCharaTypeSource(FieldCharaTypeSource source) { gFieldCharaTypeSource.store(source); }
FieldCharaTypeSource fieldCharaTypeSource() { return gFieldCharaTypeSource.load(); }

std::int32_t Scene::createDebugPadCameraControl() {
    return SceneCameraControlByDebugPad::create();
}

// Bodies are made only for empty slots, so a later call can make up for one that found no physics
// world. The camera part comes first because it does not need that world.
void Scene::setupResident() {
    if (SceneCamera* camera = findCamera(defaultCameraHandle_)) {
        Matrix44 placement;
        placement.setIdentity();
        placement[3] = Vector(0.0f, 1.5f, -10.0f, 1.0f);
        camera->setMatrix(placement, 0, 1);
        camera->setFov(kDefaultCameraFov, 0, true);
        camera->rename(FixedName::fromText("default_camera"));
        // Its main control, run in row 0.
        const std::int32_t control = createDebugPadCameraControl();
        if (control != -1) api::SetObjectMainControl(defaultCameraHandle_, control, 0, 0);
    }

    RD::World* world = physicsWorld();
    if (!world || !world->IsInitialized()) {
        logAbsentOnce("the application's physics world (no resident bodies)");
        return;
    }
    if (!residentBodies_[0]) {
        // A missing spec or a radius not above 0 would give a degenerate probe: none.
        const CharaSpecFieldSource source = gCharaSpecSource.load();
        std::int32_t r16 = 0, h16 = 0;
        const FixedName spec = FixedName::fromText("dummy_spec");
        if (!source) {
            logAbsentOnce("the database's chara specs (no player-size probe)");
        } else if (!source(spec, kSpecRadiusField, &r16) || !source(spec, kSpecHeightField, &h16) ||
                   r16 <= 0) {
            reportDebugError(nullptr, kReportFile, 3190, kRoleScene,
                             "vireo::scene dummy_spec has no usable size; no player-size probe is made");
        } else {
            const float r = static_cast<float>(r16) / 16.0f;
            const float h = static_cast<float>(h16) / 16.0f;
            // Height less both round ends; the floor of 0.01 covers a height not above the
            // diameter. From 28 and 5: h = 1.75, r = 0.3125, length = 1.125 and the centre at
            // 0.5625 + 0.3125 = 0.875, half the height.
            const float length = std::fmax(h - 2.0f * r, 0.01f);
            // Inactive like the other probes: nothing places it, and active at the world's
            // origin it would catch every ray and contact there (the player's ground cast).
            residentBodies_[0] = makeCapsuleBody(*world, r, length, length * 0.5f + r, 21, 0, false);
        }
    }
    // The centre is again half the length plus the radius (0.55 + 0.3 = 0.85), which puts the
    // capsule's lowest point at the body's origin.
    if (!residentBodies_[1]) residentBodies_[1] = makeCapsuleBody(*world, 0.3f, 1.1f, 0.85f, 27, 2, false);
    if (!residentBodies_[2]) residentBodies_[2] = makeCapsuleBody(*world, 0.3f, 0.05f, 0.325f, 27, 2, false);
    if (!residentBodies_[3]) {
        residentBodies_[3] = makeCapsuleBody(*world, 0.3f, 1.1f, 0.85f, 27, 2, false);
        thrownBody_ = residentBodies_[3];
    }
    if (!residentBodies_[4]) residentBodies_[4] = makeCapsuleBody(*world, 0.4f, 2.2f, 1.5f, 29, 0, false);
    // The two probe capsules follow the player: the player's own body is of a group that trigger
    // boxes ignore, so the boxes feel her through these.
    playerFollowerBodies[0] = residentBodies_[1];
    playerFollowerBodies[1] = residentBodies_[2];
}

// Without an initialized world the pointers are dropped, not deleted. Slots and aliases are
// cleared together, so none keeps pointing at a deleted body, and the empty slots let
// setupResident build again.
void Scene::releaseResidentBodies() {
    RD::World* world = physicsWorld();
    const bool live = world && world->IsInitialized();
    for (RD::RigidBody*& body : residentBodies_) {
        if (live) delete body;
        body = nullptr;
    }
    thrownBody_ = nullptr;
    playerFollowerBodies[0] = playerFollowerBodies[1] = nullptr;
}

}  // namespace vireo::scene
