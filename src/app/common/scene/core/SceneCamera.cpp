// The scene's camera state: the stack, the selection with its cutscene hold, the published
// matrices and the projection, and the camera-space helpers the field and the tools read.
#include <app/common/scene/core/SceneCamera.h>
#include <app/common/scene/core/SceneLocal.h>
#include <plat/os/Clock.h>
#include <util/lib_sys/DebugLog.h>
#include <util/lib_sys/DebugOptions.h>

#include <atomic>
#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

namespace {

// Keeps the camera state that the scene publishes, and reaches the screen, debug pad and view
// through one replaceable services object. The matrices and field of view are written together
// under kCameraLock; readers copy what they need under the same lock and calculate on the copy
// where they can. This default object answers when nothing is installed, so gServices is never
// null and callers need no check.
ISceneCameraServices gAbsentServices;
ISceneCameraServices* gServices = &gAbsentServices;

constexpr float kPi = 3.14159265358979f;
constexpr float kFarPlane = 30000.0f;

// Perspective frusta over a right-handed view (the camera looks along -z): depth -1..1 for
// the first form, 0..1 for the second.
void makeFrustum(Matrix44& out, float l, float r, float b, float t, float n, float f) {
    // Rows are laid out for a row vector times the matrix, so w becomes -z. With n = 1 and f = 3,
    // z = -1 gives depth (2 - 3) / 1 = -1 and z = -3 gives (6 - 3) / 3 = 1.
    out[0] = Vector(2.0f * n / (r - l), 0.0f, 0.0f, 0.0f);
    out[1] = Vector(0.0f, 2.0f * n / (t - b), 0.0f, 0.0f);
    out[2] = Vector((r + l) / (r - l), (t + b) / (t - b), -(f + n) / (f - n), -1.0f);
    out[3] = Vector(0.0f, 0.0f, -2.0f * f * n / (f - n), 0.0f);
}
void makeFrustumDepth01(Matrix44& out, float l, float r, float b, float t, float n, float f) {
    out[0] = Vector(2.0f * n / (r - l), 0.0f, 0.0f, 0.0f);
    out[1] = Vector(0.0f, 2.0f * n / (t - b), 0.0f, 0.0f);
    // Only the depth terms differ from the first form. With n = 1 and f = 3 both are -1.5, so z =
    // -1 gives 0 and z = -3 gives (4.5 - 1.5) / 3 = 1.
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
    // Written as a negated comparison so that a NaN w is refused along with zero and negative
    // ones, before the divisions below.
    if (!(p.w > 0.0f)) return 0;
    const float x = p.x / p.w;
    const float y = p.y / p.w;
    const auto width = static_cast<float>(cameraServices().screenWidth());
    const auto height = static_cast<float>(cameraServices().screenHeight());
    out[0] = (x + 1.0f) * 0.5f * width;
    // Screen rows count downwards, so y is flipped. On a 1280 x 720 screen, x = 0.5 and y = 0.5
    // give pixel (960, 180).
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
    cameraParameter_.initialize();
}

void Scene::CameraParameter::initialize() {
    for (std::uint32_t& w : header) w = 0;
    view.setIdentity();
    projection.setIdentity();
}

void Scene::getCameraParameter(CameraParameter& out) {
    out.initialize();
    lock(kCameraLock);
    out = cameraParameter_;
    unlock(kCameraLock);
}

void Scene::pushCameraStack(std::int32_t handle) {
    if (cameraStackDepth_ >= kCameraStackSize)
        reportDebugError(nullptr, kReportFile, 6843, kRoleScene, "vireo::scene カメラスタックオーバーフロー");
    // The depth is tested again because the report above does not end the function; on a full
    // stack the handle is dropped and the depth stays within the array.
    if (cameraStackDepth_ < kCameraStackSize) cameraStack_[cameraStackDepth_++] = handle;
}

std::int32_t Scene::popCameraStack() {
    if (cameraStackDepth_ <= 0) {
        reportDebugError(nullptr, kReportFile, 6857, kRoleScene, "vireo::scene カメラスタックアンダーフロー");
        return -1;
    }
    --cameraStackDepth_;
    const std::int32_t handle = cameraStack_[cameraStackDepth_];
    // Slots above the depth hold -1, the same value that an empty stack returns, so a caller can't
    // tell a pushed -1 from an underflow.
    cameraStack_[cameraStackDepth_] = -1;
    return handle;
}

void Scene::clearCameraStack() {
    cameraStackDepth_ = 0;
    for (std::int32_t& h : cameraStack_) h = -1;
}

// Makes a camera current, unless a cutscene holds the selection. A call without an owner during
// the hold only records its handle as deferred and returns 0. Otherwise the result is 1 when the
// handle leads to a camera with a component whose selected flag is already set, and 0 in the other
// cases.
std::int32_t Scene::selectCamera(std::int32_t handle, const void* owner) {
    if (!owner && cutsceneCameraHandle_ != -1) {
        // The deferred flags are cleared only when the handle changes, so asking again for the
        // same camera keeps them.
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
            if (camera->cameraComponent())
                result = (camera->currentParams.cameraFlags & SceneCameraComponent::kFlagSelected) != 0 ? 1 : 0;
    }
    // Stored even when no object has this handle; the current name then still belongs to the
    // earlier camera.
    currentCameraHandle_ = handle;
    // The first call with an owner starts the hold. Later owners can still change the current
    // camera, but the held handle stays the first one.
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
    // One lock covers all four values, so a reader that copies several of them in one go gets a
    // matching set from the same update.
    lock(kCameraLock);
    cameraMatrix_ = world;
    viewProjection_ = viewProjection;
    // A matrix that can't be inverted leaves the identity here, not the inverse of an earlier
    // camera.
    if (!viewProjection.inverseGeneral(viewProjectionInverse_)) viewProjectionInverse_.setIdentity();
    fieldOfView_ = fieldOfView;
    unlock(kCameraLock);
}

// Builds both projections from the field of view and the screen size. If the screen has no size or
// the tangent is unusable, the planes and matrices keep their last values.
void Scene::updateProjection() {
    const auto w = static_cast<float>(cameraServices().screenWidth());
    const auto h = static_cast<float>(cameraServices().screenHeight());
    const float t = std::tan(fieldOfView_ * kPi / 180.0f);
    // A zero, negative or infinite tangent would give an infinite or inverted near plane.
    if (!(t > 0.0f) || !std::isfinite(t) || !(w > 0.0f) || !(h > 0.0f)) return;
    // The near rectangle reaches w to each side, so its distance follows from the angle: w = 1280
    // at 45 degrees gives a near plane of 1280 and a horizontal scale of 1. fieldOfView_ thus acts
    // as the angle from the centre to the side edge.
    nearPlane_ = w / t;
    farPlane_ = kFarPlane;
    makeFrustum(projectionA_, -w, w, -h, h, nearPlane_, farPlane_);
    makeFrustumDepth01(projectionB_, -w, w, -h, h, nearPlane_, farPlane_);
}

std::int32_t Scene::projectToScreen(float out[2], const Vector& point, float, float) {
    lock(kCameraLock);
    const Matrix44 m = viewProjection_;
    unlock(kCameraLock);
    return projectPoint(out, point, m);
}

void Scene::worldToCameraDirection(Vector& out, const Vector& d) {
    const Vector n = normalized3(d);
    // A zero direction has no result to turn, so the answer is a zero vector with w = 1, the same
    // w that the normal path sets.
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
    // Without an inverse the direction passes through unturned. The inverse is a local, so the
    // lock is needed only while cameraMatrix_ is read.
    if (!cameraMatrix_.inverseGeneral(inverse)) inverse.setIdentity();
    unlock(kCameraLock);
    inverse.transformDirection(out, n);
    out.w = 1.0f;
}

// Turns a stick direction into a level move with the same strength. The stick is normalized first
// and its length put back at the end: (0.3, 0, 0.4) has length 0.5, is worked on as (0.6, 0.8),
// and the result is again 0.5 long. A centred stick gives the zero vector.
void Scene::cameraRelativeMove(Vector& out, const Vector& stick, const Vector& reference) {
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
    // This move stands whenever one of the conditions in the branch below fails.
    camera.transformDirection(move, Vector(sx, 0.0f, sz, 0.0f));
    if (camera[2].y < -0.1f) {
        // Looking down (the third row is the viewing direction): the stick moves the reference
        // point on the screen (z towards the top, as the level form turns it away from the
        // camera); the ray from the eye through that screen point meets the ground plane
        // through the reference point.
        Vector clip;
        viewProjection.transformVector(clip, Vector(reference.x, reference.y, reference.z, 1.0f));
        if (clip.w > 0.0f) {
            // The offset is in clip units, where the screen spans 2, so a full sideways push moves
            // the point by 5 percent of the screen width. Only its direction counts, since the
            // length is replaced at the end.
            const float nx = clip.x / clip.w + sx * 0.1f;
            const float ny = clip.y / clip.w + sz * 0.1f;
            Vector back;
            inverse.transformVector(back, Vector(nx, ny, clip.z / clip.w, 1.0f));
            const Vector& eye = camera[3];
            if (back.w != 0.0f) {
                const Vector ray(back.x / back.w - eye.x, back.y / back.w - eye.y, back.z / back.w - eye.z,
                                 0.0f);
                // The ray must point down to be followed to the ground. With the eye at height 10,
                // the reference at 0 and ray.y = -2, t is 5.
                if (ray.y < 0.0f) {
                    const float t = (reference.y - eye.y) / ray.y;
                    move =
                        Vector(eye.x + ray.x * t - reference.x, 0.0f, eye.z + ray.z * t - reference.z, 0.0f);
                }
            }
        }
    }
    move.y = 0.0f;
    const float length = length3(move);
    // The move can vanish once its height is removed; out already holds zero, and the division
    // below must not run.
    if (length == 0.0f) return;
    out = Vector(move.x / length * stickLength, 0.0f, move.z / length * stickLength, 0.0f);
}

}  // namespace vireo::scene

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

std::uint32_t ISceneCameraServices::systemMilliseconds() {
    return plat::os::milliseconds();
}

bool ISceneCameraServices::debugTextOn() {
    return (debugOptionWord(0) & (1u << 21)) != 0;
}

// Handles the debug camera's switch and its blinking label, and does nothing unless the
// application's 0x1000 flag is set. A pad press toggles the camera; a pending request is used up
// and applies the present state again. If both come together, the request wins and nothing is
// toggled.
void Scene::updateDebugCamera() {
    ISceneCameraServices& services = cameraServices();
    if ((services.appDebugFlags() & 0x1000) == 0) return;
    if (!debugBlinkStarted_) {
        debugBlinkStarted_ = true;
        debugBlinkOrigin_ = services.systemMilliseconds();
    }
    const bool pressed = services.hasDebugPad() && services.debugPadPressed(0x4000);
    if (pressed || (flags_.load() & kFlagDebugCameraRequest)) {
        // A request re-applies the current state; a press toggles it.
        if (flags_.load() & kFlagDebugCameraRequest)
            flags_.fetch_and(~kFlagDebugCameraRequest);
        else
            flags_.fetch_xor(kFlagDebugCamera);
        std::int32_t mode;
        if (flags_.load() & kFlagDebugCamera) {
            SceneCamera* current = findCamera(currentCameraHandle_);
            SceneCamera* debug = findCamera(defaultCameraHandle_);
            // The debug camera takes over the pose and both fields of view of the current one, so
            // the picture does not jump on entry. With only one camera there is nothing to copy.
            if (current && debug && current != debug) {
                debug->setMatrix(current->globalMatrix, 0, 1);
                debug->globalMatrix = current->globalMatrix;  // seen before a deferred write's sync
                debug->setFov(current->currentParams.fov[0], 0, true);
                debug->setFov(current->currentParams.fov[1], 1, true);
            }
            services.setDebugPadGameInput(0);
            mode = 1;
        } else {
            services.setDebugPadGameInput(1);
            mode = 3;
        }
        // The driver camera is told only while its own debug flag is set: mode 3 while the scene's
        // debug camera is off, mode 1 while it is on. setDriverCameraDebug follows the same rule.
        if (flags_.load() & kFlagDriverCameraDebug) services.setDriverCameraMode(mode);
        debugBlinkOrigin_ = services.systemMilliseconds();
    }
    if ((flags_.load() & kFlagDebugCamera) == 0) return;
    const std::uint32_t elapsed = services.systemMilliseconds() - debugBlinkOrigin_;
    // The label shows for 512 ms and is hidden for the next 512: elapsed 0 to 511 draws, 512 to
    // 1023 does not. The unsigned difference stays right when the millisecond counter wraps.
    if ((elapsed & 0x200) == 0 && services.debugTextOn()) {
        static const float kWhite[4] = {1.0f, 1.0f, 1.0f, 1.0f};
        const float x = static_cast<float>(services.screenWidth()) / 2.0f - 100.0f;
        services.drawDebugText("---- DEBUG CAMERA ----", x, 30.0f, kWhite);
    }
}

void Scene::setDriverCameraDebug(bool on) {
    setFlagBits(kFlagDriverCameraDebug, on);
    if ((flags_.load() & kFlagDebugCamera) == 0) cameraServices().setDriverCameraMode(on ? 3 : 1);
}

namespace {

float clampUnit(float v) {
    return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v;
}

// v turned about the unit axis by angle (Rodrigues).
Vector rotateAbout(const Vector& v, const Vector& axis, float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    Vector cross;
    axis.cross3(cross, v);
    const float dot = axis.x * v.x + axis.y * v.y + axis.z * v.z;
    return Vector(v.x * c + cross.x * s + axis.x * dot * (1.0f - c),
                  v.y * c + cross.y * s + axis.y * dot * (1.0f - c),
                  v.z * c + cross.z * s + axis.z * dot * (1.0f - c), v.w);
}

}  // namespace

// Swings the eye around the target by the sway input, keeping its distance. Input moves swayU_ and
// swayV_, the smoothed pair follows them, and only the smoothed pair turns the eye. The result is
// written to out and also returned.
Vector Scene::applyCameraSway(Vector& out, const Vector& eye, const Vector& target, const Vector& forward) {
    if (swayReset_) {
        swayReset_ = 0;
        swayU_ = swayV_ = swaySmoothedU_ = swaySmoothedV_ = 0.0f;
    }
    const float dt = static_cast<float>(frameMsScaled_) / 1000.0f;
    if ((flags_.load() & kFlagTimeStopped) == 0) {
        if (currentCameraName_ == FixedName::fromText("field_camera") &&
            cameraServices().isPlayerCameraSwayBlocked()) {
            // Only the goal values drop to zero here; the smoothed ones ease back below, so
            // blocking the sway causes no jump.
            swayU_ = swayV_ = 0.0f;
        } else if (swayOff_) {
            swayU_ = swayV_ = 0.0f;
        } else {
            const float ix = swayInput_[0], iy = swayInput_[1];
            // Input up to a length of 0.3 counts as released. Above it a full push adds 3 per
            // second, so the value goes from 0 to its limit of 1 in a third of a second.
            if (std::sqrt(ix * ix + iy * iy) > 0.3f) {
                swayV_ = clampUnit(swayV_ + ix * 3.0f * dt);
                swayU_ = clampUnit(swayU_ + iy * 3.0f * dt);
            } else {
                // Without input the value shrinks by half of itself per second: at 1.0 and a 20 ms
                // frame it loses 0.01.
                swayV_ -= swayV_ * 0.5f * dt;
                swayU_ -= swayU_ * 0.5f * dt;
            }
        }
    }
    // Cleared on each call, even with time stopped, so the input has to be written again before
    // every call that should sway.
    swayInput_[0] = swayInput_[1] = swayInput_[2] = 0.0f;
    swaySmoothedV_ += (swayV_ - swaySmoothedV_) * 3.0f * dt;
    swaySmoothedU_ += (swayU_ - swaySmoothedU_) * 3.0f * dt;

    Vector offset(eye.x - target.x, eye.y - target.y, eye.z - target.z, 0.0f);
    Vector first, second;
    // The first axis is at right angles to the offset and to forward, the second to forward and
    // the first axis. If offset and forward are parallel the axes are zero, and the tests below
    // skip the turns.
    offset.cross3(first, forward);
    first.normalize3(first);
    forward.cross3(second, first);
    second.normalize3(second);
    if (first.x != 0.0f || first.y != 0.0f || first.z != 0.0f)
        offset = rotateAbout(offset, first, swaySmoothedU_ * 0.15f);
    if (second.x != 0.0f || second.y != 0.0f || second.z != 0.0f)
        offset = rotateAbout(offset, second, swaySmoothedV_ * 0.15f);
    out = Vector(target.x + offset.x, target.y + offset.y, target.z + offset.z, eye.w);
    return out;
}

}  // namespace vireo::scene

namespace vireo::scene {

namespace {
std::atomic<ResidentRowSource> gRowSource{nullptr};
constexpr std::int32_t kFieldCameraSheet = 16;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
}  // namespace

void setResidentRowSource(ResidentRowSource source) {
    gRowSource.store(source);
}

void Scene::loadFieldCameraParams() {
    // Loaded once, so the null test and the calls below use the same function even if the source
    // is replaced meanwhile.
    const ResidentRowSource source = gRowSource.load();
    if (!source) {
        detail::logAbsentOnce("the resident data sheets (field-camera rows)");
        return;
    }
    FieldCameraParams& p = fieldCameraParams_;
    struct Row {
        const char* name;
        float* target;
        float scale;
    } rows[] = {{"fp_gln_walk", &p.walk, 1.0f},
                {"fp_gln_run", &p.run, 1.0f},
                {"fp_gln_fov", &p.ridingFieldOfView, 1.0f},
                {"sand_fov", &p.sandFieldOfView, 1.0f},
                {"sand_offset_h", &p.sandHeightOffset, 1.0f},
                {"sand_distance", &p.sandDistance, 1.0f},
                {"sand_st_angle", &p.sandStartAngle, kDegrees},
                {"sand_end_angle", &p.sandEndAngle, kDegrees}};
    for (const Row& row : rows) {
        float value = 0.0f;
        std::int32_t word = 0;
        // A row the source doesn't find leaves its parameter as it was. The scale turns the two
        // angles from degrees to radians, so 90 is stored as about 1.571; the other rows are
        // stored unchanged.
        if (source(kFieldCameraSheet, FixedName::fromText(row.name), &value, &word))
            *row.target = value * row.scale;
    }
    float unused = 0.0f;
    std::int32_t time = 0;
    // The time is read from the row's integer word, not its float, and so can't go through the
    // table above.
    if (source(kFieldCameraSheet, FixedName::fromText("sand_time"), &unused, &time)) p.sandTime = time;
}

void Scene::applyCameraToView() {
    ISceneCameraServices& services = cameraServices();
    if (!services.mainViewCameraReady()) return;
    Matrix44 driverView;
    services.driverCameraView(driverView);
    // The values are copied in one locked step and the services are called after the unlock, so
    // the lock is not held during outside calls.
    lock(kCameraLock);
    const float nearPlane = nearPlane_, farPlane = farPlane_, fov = fieldOfView_, third = viewThird_;
    const Matrix44 projection = cameraParameter_.projection;
    Vector vectors[3] = {cameraVectors_[0], cameraVectors_[1], cameraVectors_[2]};
    unlock(kCameraLock);
    services.setViewNearFar(nearPlane, farPlane);
    services.setViewMatrix(driverView);
    services.setViewFieldOfView(fov, third);
    services.setViewProjection(projection);
    services.setViewVectors(vectors);
}

}  // namespace vireo::scene

namespace vireo::scene {

namespace {

constexpr float kDefaultFadeTime = 0.2669f;
constexpr std::int32_t kFadeLayer = 2;

bool inside(const Vector box[2], const Vector& p) {
    return p.x >= box[0].x && p.x <= box[1].x && p.y >= box[0].y && p.y <= box[1].y && p.z >= box[0].z &&
           p.z <= box[1].z;
}

void spanBoxes(Vector out[2], const Vector a[2], const Vector b[2]) {
    out[0] = Vector(std::fmin(a[0].x, b[0].x), std::fmin(a[0].y, b[0].y), std::fmin(a[0].z, b[0].z), a[0].w);
    out[1] = Vector(std::fmax(a[1].x, b[1].x), std::fmax(a[1].y, b[1].y), std::fmax(a[1].z, b[1].z), a[1].w);
}

}  // namespace

// Fades actors out when the camera comes close and back in when it leaves. It returns 1 while the
// camera component asks for fading and 0 otherwise. Riding actors are skipped in the loops,
// because they get the same fade as the actor that carries them.
std::int32_t Scene::updateOccluderFade(SceneCamera& camera, const Vector& /*target*/) {
    const SceneCameraComponent& c = camera.component;
    const SceneObjectList& actors = getTypeList(kSceneObjectActor);
    if (!c.fadeOccluders) {
        // The flag remembers that fading was active. The first call after it is switched off makes
        // the marked actors visible at once and clears the flag, so later calls return here.
        if ((flags_.load() & kFlagOccluderFade) == 0) return 0;
        for (SceneObject* o = actors.first; o; o = o->listNext()) {
            SceneActor* actor = o->asActor();
            if (!actor || actor->ridingTarget != -1 || (o->flags() & SceneActor::kFlagFadeNearCamera) == 0)
                continue;
            actor->startFade(1.0f, 0.0f, kFadeLayer);
            if (SceneActor* carried = findActor(actor->rider)) carried->startFade(1.0f, 0.0f, kFadeLayer);
        }
        flags_.fetch_and(~kFlagOccluderFade);
        return 0;
    }
    flags_.fetch_or(kFlagOccluderFade);
    static const Vector kSmallMargin(0.1f, 0.1f, 0.1f, 0.0f);
    static const Vector kBigMargin(0.2f, 0.2f, 0.2f, 0.0f);
    const Vector eye = camera.globalMatrix[3];
    SceneObject* playerObject = findObject(-2);
    SceneActor* player = playerObject ? playerObject->asActor() : nullptr;
    const bool playerRiding = player && player->ridingTarget != -1;

    for (SceneObject* o = actors.first; o; o = o->listNext()) {
        SceneActor* actor = o->asActor();
        if (!actor || actor->ridingTarget != -1 || (o->flags() & SceneActor::kFlagFadeNearCamera) == 0)
            continue;
        const bool showAtOnce = (o->flags() & SceneActor::kFlagShowAtOnce) != 0;
        // Used up here, before the tests that may skip the actor, so it lasts for one pass only.
        o->setFlagBits(SceneActor::kFlagShowAtOnce, false);
        float alpha = 1.0f;
        float time = kDefaultFadeTime;
        if (c.fadeBoxTests || (actor->boxFlags & SceneActor::kBoxFlagFade) != 0) {
            if (!actor->hasBounds) continue;
            Vector box[2] = {actor->bounds[0], actor->bounds[1]};
            SceneActor* carried = findActor(actor->rider);
            // While the player rides, the box also covers the carried actor, so the eye entering
            // either one, or the space between them, fades both.
            if (playerRiding && carried && carried->hasBounds) spanBoxes(box, actor->bounds, carried->bounds);
            Vector small[2], big[2];
            widenBox(small, box, kSmallMargin);
            widenBox(big, box, kBigMargin);
            if (showAtOnce) {
                time = 0.0f;
            } else if (inside(small, eye)) {
                alpha = 0.0f;
            } else if (inside(big, eye)) {
                // Between the small and the big box the current fade is left alone. This gap keeps
                // an eye resting near the edge from switching the fade back and forth.
                continue;
            }
        } else {
            float nearLimit = c.fadePlayerNear, farLimit = c.fadePlayerFar;
            if (actor != player) {
                nearLimit = actor->fadeDistance;
                // Other actors use their own near distance but keep the width of the player's
                // range: with player limits 1 and 1.5 and a fadeDistance of 2, the range is 2 to
                // 2.5.
                farLimit = actor->fadeDistance + (c.fadePlayerFar - c.fadePlayerNear);
            }
            if (!(farLimit > nearLimit)) continue;
            if (showAtOnce) {
                time = 0.0f;
            } else {
                const float e = eye.distance3(actor->getWorldPosition());
                // Below the near limit the actor fades out, beyond the far limit it fades in, and
                // in between it keeps its state. With limits 2 and 2.5, a distance of 2.2 changes
                // nothing.
                if (e < nearLimit)
                    alpha = 0.0f;
                else if (!(e > farLimit))
                    continue;
            }
        }
        // Bit 0x10 marks a stored fade time that is used once. It replaces even the zero time of a
        // show-at-once pass, and it stays pending while the actor is skipped above.
        if (actor->fadeByte & 0x10) {
            time = actor->storedFadeTime;
            actor->fadeByte = static_cast<std::uint8_t>(actor->fadeByte & ~0x10);
            actor->storedFadeTime = 0.0f;
        }
        actor->startFade(alpha, time, kFadeLayer);
        if (SceneActor* carried = findActor(actor->rider)) carried->startFade(alpha, time, kFadeLayer);
    }
    return 1;
}

}  // namespace vireo::scene
