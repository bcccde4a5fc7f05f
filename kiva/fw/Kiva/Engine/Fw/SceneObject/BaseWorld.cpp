/*
 * Publishes the current world, the scene-object manager and one shared configuration through
 * file-level pointers, and tears a world down. Constructors publish their object and destructors
 * withdraw it, while the configuration stays set when a world goes. The draw manager and layout
 * system are asked for on each call, not cached.
 */
#include <Kiva/Engine/Fw/SceneObject/BaseWorld.h>

#include <Kiva/Engine/Common/ISceneObject/IActor.h>
#include <Kiva/Engine/Common/ISceneObject/IPhysicsSystem.h>
#include <Kiva/Engine/Common/ISceneObject/IResourceSceneGraph.h>
#include <Kiva/Engine/Dw/Renderer/DrawManager.h>
#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Lay/Calyra/API/LayoutAPI.h>

namespace Varn::Kiva::Engine::Fw::SceneObject {

namespace {
BaseWorld* gCurrentWorld = nullptr;
::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* gConfiguration = nullptr;
SceneObjectManager* gSceneObjectManager = nullptr;
}  // namespace

BaseWorld::BaseWorld() { gCurrentWorld = this; }

BaseWorld::~BaseWorld() {
    // With worlds A then B made, deleting A leaves B current; deleting B first leaves null, as A
    // is not restored. Clearing before the deletes means the parts' destructors no longer find
    // this world through GetCurrentWorld.
    if (gCurrentWorld == this) gCurrentWorld = nullptr;
    delete physicsSystem;
    physicsSystem = nullptr;
    delete bgLayoutController;
    bgLayoutController = nullptr;
    delete actorContainer;
    actorContainer = nullptr;
    delete cameraContainer;
    cameraContainer = nullptr;
    delete resourceSceneGraph;
    resourceSceneGraph = nullptr;
}

// Defined here because the header only forward-declares CameraContainer, and converting to its
// interface needs the full type.
BaseWorld::ICameraContainer* BaseWorld::GetCameraContainer() { return cameraContainer; }

BaseWorld::IDrawManager* BaseWorld::GetDrawManager() { return ::Varn::Kiva::Engine::Dw::Renderer::GetDrawManager(); }

BaseWorld::IApplicationConfiguration* BaseWorld::GetConfiguration() { return gConfiguration; }

BaseWorld::IBGLayoutController* BaseWorld::GetBGLayoutController() { return bgLayoutController; }

void* BGLayoutController::GetLayoutSystem() { return ::Varn::Kiva::Engine::Lay::Calyra::GetLayoutSystem(); }

SceneObjectManager::SceneObjectManager() { gSceneObjectManager = this; }

SceneObjectManager::~SceneObjectManager() {
    if (gSceneObjectManager == this) gSceneObjectManager = nullptr;
}

SceneObjectManager* CreateSceneObjectManager() { return new SceneObjectManager(); }

SceneObjectManager* GetSceneObjectManager() { return gSceneObjectManager; }

BaseWorld* GetCurrentWorld() { return gCurrentWorld; }

void SetWorldConfiguration(::Varn::Kiva::Engine::Common::ISceneObject::IApplicationConfiguration* configuration) {
    // Only the pointer is kept and nothing here deletes it, so the configuration must outlive its
    // use by worlds.
    gConfiguration = configuration;
}

}  // namespace Varn::Kiva::Engine::Fw::SceneObject
