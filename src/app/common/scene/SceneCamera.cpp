// The scene's camera state: the stack, the selection with its cutscene hold, the published
// matrices and the projection, and the camera-space helpers the field and the tools read.
#include <app/common/scene/SceneCamera.h>

#include <app/common/scene/SceneLocal.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

namespace {

// Keeps gServices pointing at an object from start-up, so cameraServices can dereference it
// without a null test.
ISceneCameraServices gAbsentServices;
ISceneCameraServices* gServices = &gAbsentServices;

constexpr float kPi = 3.14159265358979f;
constexpr float kFarPlane = 30000.0f;

// Perspective frusta over a right-handed view (the camera looks along -z): depth -1..1 for
// the first form, 0..1 for the second.
void makeFrustum(Matrix44& out, float l, float r, float b, float t, float n, float f) {
    out[0] = Vector(2.0f * n / (r - l), 0.0f, 0.0f, 0.0f);
    out[1] = Vector(0.0f, 2.0f * n / (t - b), 0.0f, 0.0f);
    // The -1 in the last column puts -z into w, so points in front of the camera get w above 0,
    // which projectPoint tests. At z = -n, depth and w come to -n and n, giving -1; at z = -f they
    // give 1.
    out[2] = Vector((r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1.0f);
    out[3] = Vector(0.0f, 0.0f, -2.0f * f * n / (f - n), 0.0f);
}
void makeFrustumDepth01(Matrix44& out, float l, float r, float b, float t, float n, float f) {
    out[0] = Vector(2.0f * n / (r - l), 0.0f, 0.0f, 0.0f);
    out[1] = Vector(0.0f, 2.0f * n / (t - b), 0.0f, 0.0f);
    // Only the depth terms differ from makeFrustum: z = -n gives 0 and z = -f gives f / f = 1.
    out[2] = Vector((r + l) / (r - l), (t + b) / (t - b), -f / (f - n), -1.0f);
    out[3] = Vector(0.0f, 0.0f, -f * n / (f - n), 0.0f);
}

float length3(const Vector& v) {
    return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Zero stays zero (a zero direction would give NaN lanes).
Vector normalized3(const Vector& v) {
    Vector out;
    v.normalize3(out);
    return out;
}

}  // namespace

void setCameraServices(ISceneCameraServices* services) {
    gServices = services ? services : &gAbsentServices;
}

ISceneCameraServices& cameraServices() {
    return *gServices;
}

std::int32_t projectPoint(float out[2], const Vector& point, const Matrix44& viewProjection) {
    Vector p;
    viewProjection.transformVector(p, Vector(point.x, point.y, point.z, 1.0f));
    // Written as a negated test so that a NaN w is rejected together with zero and negative ones.
    if (!(p.w > 0.0f)) return 0;
    const float x = p.x / p.w;
    const float y = p.y / p.w;
    const auto width = static_cast<float>(cameraServices().screenWidth());
    const auto height = static_cast<float>(cameraServices().screenHeight());
    out[0] = (x + 1.0f) * 0.5f * width;
    // Clip y points up and pixel y down, hence the flip. On a 1920 x 1080 screen, x = y = 0.5
    // gives pixel (1440, 270).
    out[1] = (1.0f - y) * 0.5f * height;
    return 1;
}

void Scene::initCameraState() {
    viewProjection_.setIdentity();
    viewProjectionInverse_.setIdentity();
    cameraMatrix_.setIdentity();
    projectionA_.setIdentity();
    projectionB_.setIdentity();
    blendReference_.setIdentity();
}

void Scene::pushCameraStack(std::int32_t handle) {
    if (cameraStackDepth_ >= kCameraStackSize)
        reportDebugError(nullptr, kReportFile, 6843, kRoleScene, "vireo::scene カメラスタックオーバーフロー");
    // Tests the bound again after the report, so a push on a full stack drops the handle instead
    // of writing past the array.
    if (cameraStackDepth_ < kCameraStackSize) cameraStack_[cameraStackDepth_++] = handle;
}

std::int32_t Scene::popCameraStack() {
    if (cameraStackDepth_ <= 0) {
        reportDebugError(nullptr, kReportFile, 6857, kRoleScene, "vireo::scene カメラスタックアンダーフロー");
        return -1;
    }
    --cameraStackDepth_;
    const std::int32_t handle = cameraStack_[cameraStackDepth_];
    // Slots at or above the depth hold -1, as clearCameraStack leaves them.
    cameraStack_[cameraStackDepth_] = -1;
    return handle;
}

void Scene::clearCameraStack() {
    cameraStackDepth_ = 0;
    for (std::int32_t& h : cameraStack_) h = -1;
}

std::int32_t Scene::selectCamera(std::int32_t handle, const void* owner) {
    // While a cutscene holds the camera, a request without an owner is only remembered as the
    // deferred handle, and the current selection stays. Repeating the same handle keeps its
    // deferred flags; a different one resets them to 0.
    if (!owner && cutsceneCameraHandle_ != -1) {
        if (deferredCameraHandle_ != handle) {
            deferredCameraHandle_ = handle;
            deferredCameraFlags_ = 0;
        }
        return 0;
    }
    std::int32_t result = 0;
    if (SceneObject* object = findObject(handle)) {
        currentCameraName_ = object->name();
        if (SceneCamera* camera = object->asCamera())
            if (SceneCameraComponent* c = camera->cameraComponent())
                result = (c->flags & SceneCameraComponent::kFlagSelected) != 0 ? 1 : 0;
    }
    // Stored even when no object was found; the name then stays that of the earlier camera, and
    // resolveEvaluatedCamera falls back to the default camera.
    currentCameraHandle_ = handle;
    // The first selection with an owner starts the hold. Later owned selections change the current
    // camera but leave the held handle as it is.
    if (owner && cutsceneCameraHandle_ == -1) cutsceneCameraHandle_ = handle;
    return result;
}

void Scene::getCameraMatrix(Matrix44& out) {
    lock(kCameraLock);
    out = cameraMatrix_;
    unlock(kCameraLock);
}

float Scene::getFieldOfView() {
    lock(kCameraLock);
    const float fov = fieldOfView_;
    unlock(kCameraLock);
    return fov;
}

void Scene::setCameraMatrices(const Matrix44& world, const Matrix44& viewProjection, float fieldOfView) {
    // One lock covers all four values, so a reader that copies several under it gets them from the
    // same frame. A matrix without an inverse publishes identity as its inverse.
    lock(kCameraLock);
    cameraMatrix_ = world;
    viewProjection_ = viewProjection;
    if (!viewProjection.inverseGeneral(viewProjectionInverse_)) viewProjectionInverse_.setIdentity();
    fieldOfView_ = fieldOfView;
    unlock(kCameraLock);
}

// Runs after setCameraMatrices in updateCamera because it reads the field of view published there.
// Unusable input leaves the previous planes and matrices in place.
void Scene::updateProjection() {
    const auto w = static_cast<float>(cameraServices().screenWidth());
    const auto h = static_cast<float>(cameraServices().screenHeight());
    const float t = std::tan(fieldOfView_ * kPi / 180.0f);
    // A zero, negative or infinite tangent would give an infinite or inverted near plane.
    if (!(t > 0.0f) || !std::isfinite(t) || !(w > 0.0f) || !(h > 0.0f)) return;
    // With half-width w, this distance makes the x scale 1 / t, so the field of view acts as the
    // horizontal half-angle in degrees. At 45 degrees and 1920 x 1080, t is 1, the near plane
    // 1920, the x scale 1 and the y scale about 1.78.
    nearPlane_ = w / t;
    farPlane_ = kFarPlane;
    makeFrustum(projectionA_, -w, w, -h, h, nearPlane_, farPlane_);
    makeFrustumDepth01(projectionB_, -w, w, -h, h, nearPlane_, farPlane_);
}

std::int32_t Scene::projectToScreen(float out[2], const Vector& point, float, float) {
    lock(kCameraLock);
    // Copied so that the projection and its calls into the camera services run without the lock.
    const Matrix44 m = viewProjection_;
    unlock(kCameraLock);
    return projectPoint(out, point, m);
}

void Scene::worldToCameraDirection(Vector& out, const Vector& d) {
    const Vector n = normalized3(d);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    lock(kCameraLock);
    cameraMatrix_.transformDirection(out, n);
    unlock(kCameraLock);
    out.w = 1.0f;
}

void Scene::cameraToWorldDirection(Vector& out, const Vector& d) {
    const Vector n = normalized3(d);
    if (n.x == 0.0f && n.y == 0.0f && n.z == 0.0f) {
        out = Vector(0.0f, 0.0f, 0.0f, 1.0f);
        return;
    }
    lock(kCameraLock);
    Matrix44 inverse;
    // Without an inverse, identity makes the result the normalised input.
    if (!cameraMatrix_.inverseGeneral(inverse)) inverse.setIdentity();
    unlock(kCameraLock);
    inverse.transformDirection(out, n);
    out.w = 1.0f;
}

void Scene::cameraRelativeMove(Vector& out, const Vector& stick, const Vector& reference) {
    // Only x and z count; this length is put back at the end, so the result keeps the stick's
    // strength.
    const float stickLength = std::sqrt(stick.x * stick.x + stick.z * stick.z);
    out = Vector(0.0f, 0.0f, 0.0f, 0.0f);
    if (stickLength == 0.0f) return;
    lock(kCameraLock);
    const Matrix44 camera = cameraMatrix_;
    const Matrix44 viewProjection = viewProjection_;
    const Matrix44 inverse = viewProjectionInverse_;
    unlock(kCameraLock);
    const float sx = stick.x / stickLength;
    const float sz = stick.z / stickLength;
    Vector move;
    camera.transformDirection(move, Vector(sx, 0.0f, sz, 0.0f));
    // Row 2 is the camera's z axis and the view runs along -z, so this is the height of the view
    // direction; for a unit axis, -0.1 is about 6 degrees below level. Whenever a later test
    // fails, the level move above stands.
    if (-camera[2].y < -0.1f) {
        // Looking down: the stick moves the reference point on the screen (z towards the
        // bottom, as the level form turns it towards the camera); the ray from the eye
        // through that screen point meets the ground plane through the reference point.
        Vector clip;
        viewProjection.transformVector(clip, Vector(reference.x, reference.y, reference.z, 1.0f));
        if (clip.w > 0.0f) {
            // 0.1 in clip units is a twentieth of the screen, 96 pixels of a 1920 width.
            const float nx = clip.x / clip.w + sx * 0.1f;
            const float ny = clip.y / clip.w - sz * 0.1f;
            Vector back;
            inverse.transformVector(back, Vector(nx, ny, clip.z / clip.w, 1.0f));
            const Vector& eye = camera[3];
            if (back.w != 0.0f) {
                const Vector ray(back.x / back.w - eye.x, back.y / back.w - eye.y, back.z / back.w - eye.z, 0.0f);
                if (ray.y < 0.0f) {
                    // With the eye at height 10, the reference at 0 and ray.y = -5, t is 2: the
                    // ground lies two ray lengths away.
                    const float t = (reference.y - eye.y) / ray.y;
                    move = Vector(eye.x + ray.x * t - reference.x, 0.0f, eye.z + ray.z * t - reference.z, 0.0f);
                }
            }
        }
    }
    // Dropping y shortens a tilted move, so it is rescaled: (0, -0.8, 0.6) with stick length 0.5
    // becomes (0, 0, 0.5).
    move.y = 0.0f;
    const float length = length3(move);
    if (length == 0.0f) return;
    out = Vector(move.x / length * stickLength, 0.0f, move.z / length * stickLength, 0.0f);
}

}  // namespace vireo::scene
