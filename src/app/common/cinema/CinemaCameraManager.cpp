#include "CinemaCameraManager.h"

#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

#include <cmath>
#include <cstdio>
#include <cstring>

namespace vireo::cinema {
namespace {
constexpr std::uint32_t kRoleEvent = 20;
constexpr std::int32_t kSceneCameraType = 2;
}  // namespace

CinemaCameraManager::CinemaCameraManager(CinemaServices* services) : services_(services) {
    ThreadUtil::MutexEx::prepare(&cameraLock_);
    ThreadUtil::MutexEx::create(&cameraLock_);
}

CinemaCameraManager::~CinemaCameraManager() {
    destroyCameras();
    ThreadUtil::MutexEx::close(&cameraLock_);
}

CinemaCamera* CinemaCameraManager::camera(std::int32_t id) const {
    if (id < 0 || id >= kCameraCount) {
        return nullptr;
    }
    return cameras_[id];
}

void CinemaCameraManager::createCameras() {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t i = 0; i < kCameraCount; ++i) {
        if (cameras_[i] != nullptr) {
            continue;
        }
        char name[16];
        std::snprintf(name, sizeof name, "cinemacam%03d", static_cast<int>(i));
        const std::int32_t object = services_->createSceneObject(kSceneCameraType, name);
        if (object < 0) {
            reportDebugError(nullptr, "CinemaCameraManager", __LINE__, kRoleEvent,
                             "cinema camera <%s> could not be created", name);
            continue;
        }
        auto* c = new CinemaCamera;
        c->sceneObject = object;
        c->index = i;
        cameras_[i] = c;
    }
}

void CinemaCameraManager::destroyCameras() {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (CinemaCamera*& c : cameras_) {
        if (c != nullptr) {
            services_->deleteSceneObject(c->sceneObject);
            delete c;
            c = nullptr;
        }
    }
}

bool CinemaCameraManager::hasCamera(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    return camera(id) != nullptr;
}

void CinemaCameraManager::activate(const void* owner, std::int32_t id, std::int32_t /*duration*/,
                                   std::int32_t /*curve*/, bool active, bool primary, bool collision,
                                   std::int32_t /*delay*/, std::int32_t /*extra*/) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return;
    }
    c->owner = owner;
    c->flags = primary ? (c->flags | CinemaCamera::kPrimary) : (c->flags & ~CinemaCamera::kPrimary);
    if (primary) {
        for (CinemaCamera* other : cameras_) {
            if (other != nullptr && other != c && (other->flags & CinemaCamera::kActive) != 0) {
                other->flags &= ~CinemaCamera::kPrimary;
            }
        }
    }
    c->flags = active ? (c->flags | CinemaCamera::kActive) : (c->flags & ~CinemaCamera::kActive);
    c->flags &= ~CinemaCamera::kMatrixSet;
    if (!active) {
        c->flags &= ~CinemaCamera::kCollision;
    }
    if (collision) {
        c->flags |= CinemaCamera::kCollision;
    }
    if (active) {
        currentCamera_ = id;
    }
}

void CinemaCameraManager::setPrimary(std::int32_t id, bool on) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->flags = on ? (c->flags | CinemaCamera::kPrimary) : (c->flags & ~CinemaCamera::kPrimary);
    }
}

void CinemaCameraManager::setCollision(std::int32_t id) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->flags |= CinemaCamera::kCollision;
    }
}

void CinemaCameraManager::setFov(std::int32_t id, float fov) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->fov = fov;
    }
}

float CinemaCameraManager::getFov(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->fov : 60.0f;
}

std::uint32_t CinemaCameraManager::getFlags(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->flags : 0u;
}

const void* CinemaCameraManager::getOwner(std::int32_t id) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    return c != nullptr ? c->owner : nullptr;
}

void CinemaCameraManager::holdForScript(const void* owner, bool release) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (CinemaCamera* c : cameras_) {
        if (c != nullptr && owner != nullptr && c->owner == owner) {
            c->flags = release ? (c->flags & ~CinemaCamera::kScriptHeld) : (c->flags | CinemaCamera::kScriptHeld);
        }
    }
}

std::int32_t CinemaCameraManager::countActive(const void* owner) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    std::int32_t n = 0;
    for (const CinemaCamera* c : cameras_) {
        if (c != nullptr && (c->flags & CinemaCamera::kActive) != 0 && c->owner == owner) {
            ++n;
        }
    }
    return n;
}

bool CinemaCameraManager::isCinemaCamera(std::int32_t sceneHandle) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (const CinemaCamera* c : cameras_) {
        if (c != nullptr && c->sceneObject == sceneHandle) {
            return true;
        }
    }
    return false;
}

void CinemaCameraManager::clearOwner(const void* owner) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (CinemaCamera* c : cameras_) {
        if (c != nullptr && c->owner == owner) {
            c->owner = nullptr;
        }
    }
}

void CinemaCameraManager::storeSavedView(const float* matrix, float fov) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    std::memcpy(savedMatrix_, matrix, sizeof savedMatrix_);
    savedFov_ = fov;
    managerFlags_ |= 0x02u;
}

namespace {

// The camera's world frame from eye to target, rows of four: the view's rigid inverse, so the
// frame looks down its -Z row (what the cutscene camera listener hands the engine's camera).
// False (out untouched) when eye and target coincide or up runs along the view: no frame.
bool buildFrame(float out[16], const float eye[3], const float target[3], const float up[3]) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    using ::Varn::Kiva::Engine::Math::Vector;
    const float v[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float side[3] = {v[1] * up[2] - v[2] * up[1], v[2] * up[0] - v[0] * up[2], v[0] * up[1] - v[1] * up[0]};
    const float vv = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
    const float ss = side[0] * side[0] + side[1] * side[1] + side[2] * side[2];
    if (!(vv > 1e-12f) || !(ss > 1e-12f * vv)) {
        return false;
    }
    Matrix44 view;
    ::Varn::Kiva::Engine::Math::makeLookAtRH(view, Vector{eye[0], eye[1], eye[2], 1.0f},
                                             Vector{target[0], target[1], target[2], 1.0f},
                                             Vector{up[0], up[1], up[2], 0.0f});
    Matrix44 frame;
    view.inverseRigid(frame);
    for (int r = 0; r < 4; ++r) {
        const Vector& row = frame[r];
        out[4 * r + 0] = row.x;
        out[4 * r + 1] = row.y;
        out[4 * r + 2] = row.z;
        out[4 * r + 3] = row.w;
    }
    return true;
}

float length3(const float v[3]) {
    return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
}

}  // namespace

void CinemaCameraManager::correctForCollision(const CinemaCamera& c, float eye[3], float target[3]) {
    constexpr float R = kCollisionRadius;
    float toTarget[3] = {target[0] - eye[0], target[1] - eye[1], target[2] - eye[2]};
    const float d = length3(toTarget);
    if (d <= 0.0f) {
        // No direction to pull along: the eye stays where it was given.
        return;
    }
    const float look[3] = {toTarget[0] / d, toTarget[1] / d, toTarget[2] / d};
    const float P[3] = {target[0], target[1], target[2]};
    float E[3] = {eye[0], eye[1], eye[2]};
    float hit[3];
    float normal[3];
    if (services_->cameraSweepSphere(P, E, R, hit, normal, 1)) {
        E[0] = hit[0];
        E[1] = hit[1] + R * 0.5f;
        E[2] = hit[2];
    } else {
        const float below[3] = {E[0], E[1] - R, E[2]};
        if (services_->cameraSweepSphere(E, below, R * 0.5f, hit, normal, 1)) {
            E[0] = hit[0];
            E[1] = hit[1] + R;
            E[2] = hit[2];
        }
    }
    const float E0[3] = {E[0], E[1], E[2]};
    if (services_->cameraSweepSphere(P, E0, R, hit, normal, 0)) {
        const float E1[3] = {hit[0] + normal[0] * R, hit[1] + normal[1] * R, hit[2] + normal[2] * R};
        const float toP[3] = {P[0] - E0[0], P[1] - E0[1], P[2] - E0[2]};
        const float span = length3(toP);
        // An eye pushed onto the look point has no direction toward it: it keeps E0.
        if (span > 0.0f) {
            const float u[3] = {toP[0] / span, toP[1] / span, toP[2] / span};
            const float limit = span - 0.01f;
            const float along = (E1[0] - E0[0]) * u[0] + (E1[1] - E0[1]) * u[1] + (E1[2] - E0[2]) * u[2];
            const float step = along < limit ? along : limit;
            for (int k = 0; k < 3; ++k) E[k] = E0[k] + u[k] * step;
        }
    }
    float corrected[3] = {E[0], E[1], E[2]};
    float forward[3] = {P[0] - E[0], P[1] - E[1], P[2] - E[2]};
    const float reach = length3(forward);
    if ((c.flags & CinemaCamera::kMatrixSet) != 0) {
        float fresh[16];
        const float up[3] = {0.0f, 1.0f, 0.0f};
        const float rate = static_cast<float>(services_->lastStepMs()) / 1000.0f * 10.0f;
        float blended[16];
        if (reach > 0.0f && buildFrame(fresh, E, P, up) && services_->cameraBlendFrame(c.matrix, fresh, rate, blended)) {
            for (int k = 0; k < 3; ++k) {
                corrected[k] = blended[12 + k];
                forward[k] = -blended[8 + k];  // the frame looks down -Z
            }
        }
    }
    const float f = length3(forward);
    if (f > 0.0f) {
        for (int k = 0; k < 3; ++k) forward[k] /= f;
    } else {
        for (int k = 0; k < 3; ++k) forward[k] = look[k];
    }
    for (int k = 0; k < 3; ++k) {
        eye[k] = corrected[k];
        target[k] = corrected[k] + forward[k] * d;
    }
}

void CinemaCameraManager::setLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return;
    }
    float e[3] = {eye[0], eye[1], eye[2]};
    float t[3] = {target[0], target[1], target[2]};
    if ((c->flags & CinemaCamera::kCollision) != 0) {
        correctForCollision(*c, e, t);
    }
    if (!buildFrame(c->matrix, e, t, up)) {
        // No direction to look along: the camera keeps its turn and moves to the eye.
        debugPrintf("[cinema] camera %d: look-at without a direction keeps its orientation\n", static_cast<int>(id));
        for (int k = 0; k < 3; ++k) {
            c->matrix[12 + k] = e[k];
        }
        c->matrix[15] = 1.0f;
    }
    c->flags |= CinemaCamera::kMatrixSet;
}

void CinemaCameraManager::setProjection(std::int32_t id, float fov, float nearClip, float farClip, float aspect) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    if (CinemaCamera* c = camera(id)) {
        c->fov = fov;
        c->nearClip = nearClip;
        c->farClip = farClip;
        c->aspect = aspect;
    }
}

bool CinemaCameraManager::getMatrix(std::int32_t id, float out[16]) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return false;
    }
    std::memcpy(out, c->matrix, sizeof c->matrix);
    return true;
}

bool CinemaCameraManager::getProjectionMatrix(std::int32_t id, float out[16]) const {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    ThreadUtil::MutexExLock lock(&cameraLock_);
    const CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return false;
    }
    Matrix44 projection;
    const float nearClip = c->nearClip < 0.1f ? 0.1f : c->nearClip;
    ::Varn::Kiva::Engine::Math::makePerspectiveDepth01(projection, c->fov * 3.1415927f / 180.0f, c->aspect, nearClip,
                                                       c->farClip);
    for (int r = 0; r < 4; ++r) {
        out[4 * r + 0] = projection[r].x;
        out[4 * r + 1] = projection[r].y;
        out[4 * r + 2] = projection[r].z;
        out[4 * r + 3] = projection[r].w;
    }
    return true;
}

std::int32_t CinemaCameraManager::registerName(const FixedName& name) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        if ((nameUsed_ & (1u << k)) == 0) {
            nameUsed_ |= 1u << k;
            names_[k] = name;
            ++nameCount_;
            return kFirstNamedId + k;
        }
    }
    return -1;
}

std::int32_t CinemaCameraManager::findName(const FixedName& name) const {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        if ((nameUsed_ & (1u << k)) != 0 && names_[k] == name) {
            return kFirstNamedId + k;
        }
    }
    return -1;
}

void CinemaCameraManager::removeName(const FixedName& name) {
    ThreadUtil::MutexExLock lock(&cameraLock_);
    for (std::int32_t k = 0; k < kNameCount; ++k) {
        if ((nameUsed_ & (1u << k)) != 0 && names_[k] == name) {
            nameUsed_ &= ~(1u << k);
            FixedName::clear(names_[k]);
            --nameCount_;
            return;
        }
    }
}

void CinemaCameraManager::beginOverride() {
    if (overrideCount_.fetch_add(1) == 0) {
        services_->postCameraOverride(true);
    }
}

void CinemaCameraManager::endOverride() {
    if (overrideCount_.fetch_sub(1) == 1) {
        services_->postCameraOverride(false);
    }
}

}  // namespace vireo::cinema
