// The field root's start of the field camera when a field starts.
#include <app/common/field/FieldApiPlayer.h>
#include <app/common/field/FieldCameraController.h>
#include <app/common/field/FieldInterface.h>
#include <app/common/field/PlayerController.h>
#include <app/common/scene/core/Scene.h>
#include <util/lib_sys/DebugLog.h>

#include <atomic>

namespace vireo::field {

void FieldInterface::startFieldCamera(const Matrix44& base) {
    FieldCameraController* camera = FieldCameraController::getInstance();
    if (!camera) return;
    if (!scene::Scene::getInstance()) {
        static std::atomic<bool> said{false};
        if (!said.exchange(true)) debugPrintf("[Field] no scene: the field camera is not started\n");
        return;
    }
    // A field started again replaces the running camera: its scene objects go first.
    if (camera->flags() & FieldCameraController::kStarted) camera->stop();
    camera->resetController();
    camera->setParameterSet(FixedName{});
    camera->applyParameters();
    // The start radius is the parameter set's own limit.
    camera->start(base, camera->parameters().cameraRadius);
    camera->setScriptSmoothing(0, 1.0f);
    // The first frames take the camera where it stands, without a blend from elsewhere.
    api::RequestCameraRefresh(1);
    // No event camera to hand back: the field camera takes the screen at once.
    api::StartFieldCamera(0, nullptr, nullptr, 0);
    // The heroine hands the camera her place each frame from now on.
    if (PlayerController* player = PlayerController::getInstance()) player->setCameraFollow(true);
}

}  // namespace vireo::field
