// The per-frame camera evaluation and the camera switches with their blend.
#include <app/common/scene/SceneCamera.h>

#include <app/common/scene/SceneLocal.h>
#include <plat/os/Process.h>
#include <util/lib_sys/DebugLog.h>

#include <cmath>

namespace vireo::scene {

using Varn::Kiva::Engine::Math::Matrix44;
using Varn::Kiva::Engine::Math::Vector;
using namespace detail;

SceneCamera* Scene::resolveEvaluatedCamera() {
    const std::int32_t handle = (flags_.load() & kFlagDebugCamera) != 0 ? defaultCameraHandle_ : currentCameraHandle_;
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

void Scene::updateCamera() {
    SceneCamera* camera = resolveEvaluatedCamera();
    const SceneCameraComponent& c = *camera->cameraComponent();
    Matrix44 view;
    camera->globalMatrix.inverseRigid(view);
    Matrix44 viewProjection;
    projectionA_.multiply(viewProjection, view);
    setCameraMatrices(camera->globalMatrix, viewProjection, c.fieldOfView);
    updateProjection();
}

}  // namespace vireo::scene
