/*
 * Owns a list of matrix cameras and decides which one is active. Creating or destroying a listed
 * camera, or changing its priority, runs SelectActiveCamera again, so active_ is either null or
 * points into cameras_. The slave camera sits beside the list in slave_: it never competes for the
 * active place, but answers as index 1.
 */
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>

#include <algorithm>
#include <cstring>

namespace Varn::Kiva::Engine::Fw::SceneObject {

using ::Varn::Kiva::Engine::Common::ISceneObject::ICamera;
using ::Varn::Kiva::Engine::Common::ISceneObject::ICameraContainer;

// A null name is stored as an empty string, because building a std::string from null is undefined.
MatrixCamera::MatrixCamera(CameraContainer* container, const char* name)
    : container_(container), name_(name ? name : "") {
    view_.setIdentity();
    projection_.setIdentity();
}

ICameraContainer* MatrixCamera::GetContainer() { return container_; }

void MatrixCamera::SetPriority(std::int32_t priority) {
    priority_ = priority;
    // On the slave camera this changes nothing in the choice, since the selection walks only
    // cameras_.
    if (container_) container_->SelectActiveCamera();
}

void MatrixCamera::SetViewMatrix(const Math::Matrix44& matrix) {
    view_ = matrix;
    matricesSet_ = 1;
}

void MatrixCamera::SetProjectionMatrix(const Math::Matrix44& matrix) {
    projection_ = matrix;
    matricesSet_ = 1;
}

std::int32_t MatrixCamera::GetIndex() { return container_ ? container_->GetCameraIndex(this) : -1; }

CameraContainer::CameraContainer() { cameras_.reserve(8); }

CameraContainer::~CameraContainer() {
    DestroySlaveCamera();
    while (!cameras_.empty()) DestroyCamera(cameras_.front());
}

ICamera* CameraContainer::CreateCamera(const char* name) {
    auto* camera = new MatrixCamera(this, name);
    if (!camera) return nullptr;
    cameras_.push_back(camera);
    SelectActiveCamera();
    return camera;
}

// The slave camera goes through DestroySlaveCamera instead, which is what nulls slave_.
void CameraContainer::DestroyCamera(ICamera* camera) {
    if (!camera) return;
    if (camera == active_) active_ = nullptr;
    const auto it = std::find(cameras_.begin(), cameras_.end(), camera);
    if (it != cameras_.end()) cameras_.erase(it);
    delete static_cast<MatrixCamera*>(camera);
    SelectActiveCamera();
}

ICamera* CameraContainer::CreateSlaveCamera() {
    // The camera it replaces would otherwise be lost with nobody to delete it.
    DestroySlaveCamera();
    slave_ = new MatrixCamera(this, "SlaveCamera");
    return slave_;
}

void CameraContainer::DestroySlaveCamera() {
    delete slave_;
    slave_ = nullptr;
}

ICamera* CameraContainer::FindCamera(const char* name) {
    if (!name) return nullptr;
    for (MatrixCamera* camera : cameras_) {
        if (std::strcmp(camera->GetName(), name) == 0) return camera;
    }
    return nullptr;
}

// Without an active camera the count is 0 even when a slave camera exists.
std::int32_t CameraContainer::GetActiveCameraCount() {
    if (!active_) return 0;
    return slave_ ? 2 : 1;
}

std::int32_t CameraContainer::GetCameraIndex(const ICamera* camera) {
    // The null test matters: a null argument would otherwise equal a null active_ and return 0.
    if (camera && camera == active_) return 0;
    if (camera && camera == slave_) return 1;
    return -1;
}

ICamera* CameraContainer::GetActiveCamera(std::int32_t index) {
    if (index == 0) return active_;
    if (index == 1) return slave_;
    return nullptr;
}

void CameraContainer::SelectActiveCamera() {
    active_ = nullptr;
    std::uint32_t best = 0xFFFFFFFFu;
    for (MatrixCamera* camera : cameras_) {
        const std::uint32_t priority = static_cast<std::uint32_t>(camera->GetPriority());
        // With <= a camera at -1 (0xFFFFFFFF) can still match the starting value. Priorities -1,
        // 5, 5 select the third camera; -1 alone selects that one.
        if (priority <= best) {
            active_ = camera;
            best = priority;
        }
    }
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
