#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>

#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace {
BaseWorld* gCurrentWorld = nullptr;
::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* gConfiguration = nullptr;
}  // namespace

BaseWorld::BaseWorld() { gCurrentWorld = this; }

BaseWorld::~BaseWorld() {
    if (gCurrentWorld == this) gCurrentWorld = nullptr;
    delete bgLayoutController;
    bgLayoutController = nullptr;
    delete cameraContainer;
    cameraContainer = nullptr;
}

BaseWorld::ICameraContainer* BaseWorld::GetCameraContainer() { return cameraContainer; }

BaseWorld::IApplicationConfiguration* BaseWorld::GetConfiguration() { return gConfiguration; }

BaseWorld::IBGLayoutController* BaseWorld::GetBGLayoutController() { return bgLayoutController; }

BaseWorld* GetCurrentWorld() { return gCurrentWorld; }

void SetWorldConfiguration(::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* configuration) {
    gConfiguration = configuration;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
