#include "CinemaCameraManager.h"

#include <util/lib_sys/DebugLog.h>

#include <Kiva/Engine/Common/Math/Matrix44.h>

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

void CinemaCameraManager::setLookAt(std::int32_t id, const float eye[3], const float target[3], const float up[3]) {
    using ::Varn::Kiva::Engine::Math::Matrix44;
    using ::Varn::Kiva::Engine::Math::Vector;
    ThreadUtil::MutexExLock lock(&cameraLock_);
    CinemaCamera* c = camera(id);
    if (c == nullptr) {
        return;
    }
    Matrix44 view;
    ::Varn::Kiva::Engine::Math::makeLookAtRH(view, Vector{eye[0], eye[1], eye[2], 1.0f},
                                             Vector{target[0], target[1], target[2], 1.0f},
                                             Vector{up[0], up[1], up[2], 0.0f});
    Matrix44 frame;
    view.inverseRigid(frame);
    for (int r = 0; r < 4; ++r) {
        const Vector& row = frame[r];
        c->matrix[4 * r + 0] = row.x;
        c->matrix[4 * r + 1] = row.y;
        c->matrix[4 * r + 2] = row.z;
        c->matrix[4 * r + 3] = row.w;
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
