/*
 * Builds the game world with its camera container, layout controller and physics, and gives
 * cutscenes a view of it through CutWorld. VireoWorld owns the physics set-up and frees it in its
 * destructor. CutWorld forwards its getters to the world it points to and answers null without
 * one, except for the resource scene graph. Resources come from the global resource manager,
 * looked up at each call, so these answers may change from null once a manager exists.
 */
#include "VireoWorld.h"

#include "PhysicsWorldSetup.h"

#include <Kiva/Engine/Fw/SceneObject/CameraContainer.h>
#include <Kiva/Engine/Memory/EngineLog.h>
#include <Kiva/Engine/Memory/SaidOnce.h>
#include <app/common/loader/ResourceManager.h>

#include <atomic>

namespace vireo {

namespace SO = Varn::Kiva::Engine::Fw::SceneObject;
namespace Mem = Varn::Kiva::Engine::Memory;

namespace {
::Varn::Kiva::Engine::SaidOnce gAbsentNoted;
}

VireoWorld* VireoWorld::Create() { return new (SO::MemorySpace(nullptr), Mem::MakeTag("Vireo.GameMain")) VireoWorld(); }

void VireoWorld::Destroy(VireoWorld* world) { delete world; }

VireoWorld::VireoWorld() {
    cameraContainer = new SO::CameraContainer();
    bgLayoutController = new SO::BGLayoutController();
    // May be null when physics cannot be initialised. The world is built all the same, so callers
    // of GetPhysicsHost must expect null.
    physics_ = PhysicsWorldSetup::Create();
    // Logged for the first world only, however many are made.
    if (gAbsentNoted.First())
        Varn::Kiva::Engine::EngineLog(
            "[VireoWorld] no physics collision world, actor container or draw layers in this build: the world "
            "answers null for them\n",
            2);
}

VireoWorld::~VireoWorld() { PhysicsWorldSetup::Destroy(physics_); }

Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* VireoWorld::GetPhysicsHost() {
    return physics_ ? physics_->GetHost() : nullptr;
}

VireoWorld::IResourceSceneGraph* VireoWorld::GetResourceSceneGraph() { return loader::getResourceManager(); }

// The manager is tested first because inquiry is a member call on it, which a null pointer could
// not take.
void* VireoWorld::GetInquiryPackResource() {
    loader::ResourceManager* manager = loader::getResourceManager();
    return manager ? manager->inquiry() : nullptr;
}

CutWorld::IActorContainer* CutWorld::GetActorContainer() { return world_ ? world_->GetActorContainer() : nullptr; }
CutWorld::ICameraContainer* CutWorld::GetCameraContainer() { return world_ ? world_->GetCameraContainer() : nullptr; }
CutWorld::IApplicationConfiguration* CutWorld::GetConfiguration() {
    return world_ ? world_->GetConfiguration() : nullptr;
}
CutWorld::IPhysicsSystem* CutWorld::GetPhysicsSystem() { return world_ ? world_->GetPhysicsSystem() : nullptr; }
CutWorld::IDrawManager* CutWorld::GetDrawManager() { return world_ ? world_->GetDrawManager() : nullptr; }
CutWorld::IDrawLayerManager* CutWorld::GetDrawLayerManager() {
    return world_ ? world_->GetDrawLayerManager() : nullptr;
}
CutWorld::IBGLayoutController* CutWorld::GetBGLayoutController() {
    return world_ ? world_->GetBGLayoutController() : nullptr;
}
// Takes the manager's cutscene graph, not the graph that the world answers with, and does not look
// at world_, so it can answer even when no world is set.
CutWorld::IResourceSceneGraph* CutWorld::GetResourceSceneGraph() {
    loader::ResourceManager* manager = loader::getResourceManager();
    return manager ? manager->cutsceneGraph() : nullptr;
}
// Null has two causes here: no world, or a world whose physics set-up failed.
Varn::Kiva::Engine::Kinet::Controller::PhysicsHost* CutWorld::GetPhysicsHost() {
    return world_ ? world_->GetPhysicsHost() : nullptr;
}

}  // namespace vireo
